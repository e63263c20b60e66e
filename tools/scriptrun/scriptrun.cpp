// scriptrun <script>: runs a script (source or precompiled) in a state with
// the base, coroutine, string, table and math libraries. Exit status 0 when
// it ran through, 1 with the error on stderr otherwise.
#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scriptrun <script>\n");
        return 1;
    }
    lua_State* L = lua_open();
    if (!L) {
        std::fprintf(stderr, "scriptrun: cannot open a script state\n");
        return 1;
    }
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    luaopen_math(L);
    int status = luaL_loadfile(L, argv[1]);
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
    }
    lua_close(L);
    return status == 0 ? 0 : 1;
}
