# 0 "/work/wt/files/tests/sld/fixtures/forever.c"
# 0 "<built-in>"
# 0 "<command-line>"
# 1 "/work/wt/files/tests/sld/fixtures/forever.c"

int n;

int main(void) {
    for (;;) ++n;
}
