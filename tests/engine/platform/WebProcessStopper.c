/* Preloaded into a test's child process and inherited by the browser's processes: the web process ends before
   it starts, as where it cannot start at all. Every other process runs as usual. */
#define _GNU_SOURCE
#include <errno.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void stopTheWebProcess(void)
{
    if (strstr(program_invocation_short_name, "WPEWebProcess") != NULL) _exit(1);
}
