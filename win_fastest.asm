
        org     $4000
start   ldx     #0
loop    inx
        stx     $1000
        bra     loop
