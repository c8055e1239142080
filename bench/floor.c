/* The floor for any C program's start-up: a static program that only
   returns 0. */
int main(void) { return 0; }
