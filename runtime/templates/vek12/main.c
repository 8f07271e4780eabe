/* main.c: the first program of a new project. Build it (Build - Build), then run it in the
   simulator (Debug - Source Level - Run Simulator). */

int counter;

int add(int a, int b)
{
    return a + b;
}

void main(void)
{
    int i;
    counter = 0;
    for (i = 0; i < 10; i++)
        counter = add(counter, i);
    for (;;)
        ;
}
