/* Variable arguments. Arguments are pushed last first, so they follow the
   last named parameter upwards in memory; each takes the size of its type
   (char 1 byte, short 2, long and float 4, a structure its size). */
#ifndef _STDARG_H
#define _STDARG_H
typedef char *va_list;
#define va_start(ap, last) ((ap) = (char *)&(last) + sizeof(last))
#define va_arg(ap, type) ((ap) += sizeof(type), *(type *)((ap) - sizeof(type)))
#define va_end(ap) ((void)0)
#define va_copy(d, s) ((d) = (s))
#endif
