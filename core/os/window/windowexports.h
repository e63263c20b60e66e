#pragma once
/* The window registry for native modules loaded into the program (the test
 * harness): plain C entry points that the executable exports, so a module
 * resolves them at load time and needs no copy of the engine's libraries.
 * Any thread may call them. Handles are the registry's (0: none). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Appends one posted message to the module's own queue; 0 when it refuses. */
typedef int (*THmWindowPost)(void* context, uint32_t window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);

/* The first window of exactly `className`; 0 when none. */
uint32_t HmFindWindow(const char* className);
/* Posts to `window` (0: the calling thread's window); 0 on failure. */
int HmPostMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
/* Registers a window of the module's owned by the calling thread; `post`
 * and `context` must stay valid until HmUnregisterWindow returns. 0 on
 * failure. */
uint32_t HmRegisterWindow(const char* className, THmWindowPost post, void* context);
/* Ends a registration made by HmRegisterWindow; waits for a post in
 * progress to it. */
void HmUnregisterWindow(uint32_t window);

#ifdef __cplusplus
}
#endif
