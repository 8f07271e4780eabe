/* Variable arguments. Arguments are pushed last first, so they follow the
   last named parameter upwards in memory; each takes the size of its
   promoted type (char and short go as int, 2 bytes; long and float 4; a
   structure its size): read a char or short argument as va_arg(ap, int). */
#ifndef _STDARG_H
#define _STDARG_H
typedef char *va_list;
#define va_start(ap, last) ((ap) = (char *)&(last) + sizeof(last))
#define va_arg(ap, type) ((ap) += sizeof(type), *(type *)((ap) - sizeof(type)))
#define va_end(ap) ((void)0)
#define va_copy(d, s) ((d) = (s))
#endif
