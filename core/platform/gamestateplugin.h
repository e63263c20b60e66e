#pragma once
/* The C interface of a plug-in module (a shared object whose name ends in
 * ".qzmod", installed in the game's assets folder). It exports
 *
 *   void* CreateHandler(void);          null means failure
 *   void  DestroyHandler(void* handler);
 *
 * and the handler object's first word points to a THmStateHandlerTable.
 * Every entry takes the object first. Texts are NUL-terminated UTF-8; the
 * text GetState returns must stay valid until the next call on the object.
 * Booleans are ints, 0 false. Slot 0 is never called by the engine. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct THmStateHandlerTable {
    void (*Reserved)(void* self);
    int (*SetState)(void* self, const char* name, const char* value);
    const char* (*GetState)(void* self, const char* name, const char* value);
    int (*QueryRestartMode)(void* self);
    int (*QueryJumpToMenu)(void* self);
    int (*QueryMuteGame)(void* self);
    int (*QueryPause)(void* self);
} THmStateHandlerTable;

typedef void* (*THmCreateHandler)(void);
typedef void (*THmDestroyHandler)(void* handler);

#ifdef __cplusplus
}
#endif
