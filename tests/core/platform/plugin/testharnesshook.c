/* A harness module for the start-up hook tests: its TestHook points the
 * command line at a text of its own and names window 0x4242. Built a
 * second time with HM_HARNESS_NO_HOOK, it exports no hook at all. */

#include <stdint.h>

#ifndef HM_HARNESS_NO_HOOK
static const char kReplaced[] = "replaced by the harness";

uint32_t TestHook(const char** commandLine)
{
    *commandLine = kReplaced;
    return 0x4242;
}
#else
int NotTheHook(void)
{
    return 0;
}
#endif
