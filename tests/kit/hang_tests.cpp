// A component test program for the kit's own tests that never ends, as a
// test stuck in a dialog or a wait would: the runner must end it at its
// time-out and go on.
#include <windows.h>

int main()
{
    for (;;)
        ::Sleep(INFINITE);
}
