/* A plug-in for the game-state bus tests. It remembers the last state it
 * was given, consumes changes of "consume", answers the state "plugin" with
 * its own text, and holds the game while "pause" is "1". Built a second
 * time with HM_PLUGIN_NO_HANDLER, its CreateHandler fails. */

#include "core/platform/gamestateplugin.h"

#include <stdlib.h>
#include <string.h>

typedef struct {
    const THmStateHandlerTable* table;
    char lastName[64];
    char lastValue[64];
    int paused;
} TTestHandler;

static int SetState(void* self, const char* name, const char* value)
{
    TTestHandler* handler = (TTestHandler*)self;
    strncpy(handler->lastName, name, sizeof handler->lastName - 1);
    strncpy(handler->lastValue, value, sizeof handler->lastValue - 1);
    if (strcmp(name, "pause") == 0)
        handler->paused = strcmp(value, "1") == 0;
    return strcmp(name, "consume") == 0;
}

static const char* GetState(void* self, const char* name, const char* value)
{
    TTestHandler* handler = (TTestHandler*)self;
    if (strcmp(name, "plugin") == 0)
        return "from-plugin";
    if (strcmp(name, "lastset") == 0)
        return handler->lastName;
    return value;
}

static int No(void* self)
{
    (void)self;
    return 0;
}

static int Yes(void* self)
{
    (void)self;
    return 1;
}

static int Paused(void* self)
{
    return ((TTestHandler*)self)->paused;
}

static const THmStateHandlerTable kTable = {0, SetState, GetState, No, Yes, No, Paused};

void* CreateHandler(void)
{
#ifdef HM_PLUGIN_NO_HANDLER
    return NULL;
#else
    TTestHandler* handler = (TTestHandler*)calloc(1, sizeof(TTestHandler));
    if (handler)
        handler->table = &kTable;
    return handler;
#endif
}

void DestroyHandler(void* handler)
{
    free(handler);
}
