/* main.c: a timer interrupt that counts. The real-time interrupt (RTI) of the clock
   generator calls rti_isr about 195 times a second; main turns it on and waits.

   An interrupt function is hooked up by its name: the linker script (default.lsc) puts the
   address of a function called rti_isr into the RTI vector ($FFF0). The other names are
   listed there too (irq_isr, tc0_isr, sci0_isr, ...). Help - Interrupts tells more.

   Build it (Build - Build), run it in the simulator (Debug - Source Level - Run
   Simulator), put a breakpoint on "ticks++" or watch ticks and seconds in the Global pane. */

#define CRGFLG (*(volatile unsigned char *)0x37) /* RTIF: bit 7, cleared by writing 1 */
#define CRGINT (*(volatile unsigned char *)0x38) /* RTIE: bit 7 */
#define RTICTL (*(volatile unsigned char *)0x3B) /* rate: 16 MHz / (10 * 2^13) */

unsigned int ticks;
unsigned int seconds;

__interrupt void rti_isr(void)
{
    CRGFLG = 0x80; /* the request is served: clear RTIF */
    ticks++;
    if (ticks % 195 == 0)
        seconds++;
}

void main(void)
{
    ticks = 0;
    seconds = 0;
    RTICTL = 0x49;
    CRGINT = 0x80;
    __asm("cli"); /* interrupts on */
    for (;;)
        ;
}
