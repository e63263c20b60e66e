// The math library (angles in radians) and the global __pow that the
// virtual machine calls for ^ on operands that are not both numbers.
#include "auxlib.h"
#include "lualib.h"
#include "scriptrandom.h"

#include <cmath>

namespace {

constexpr lua_Number Pi = 3.14159265358979323846;
// Dividing by this turns radians into degrees (deg); multiplying turns degrees into radians (rad).
constexpr lua_Number RadiansPerDegree = Pi / 180.0;

// F is fixed at compile time, so each table entry is a distinct C function that checks its
// argument as a number.
template <double (*F)(double)> int Unary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

template <double (*F)(double, double)> int Binary(lua_State* L)
{
    lua_pushnumber(L, F(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

// math.pow and the global __pow are one function.
double Pow(double x, double y)
{
    return std::pow(x, y);
}

// Pushes mantissa and exponent: 8 gives 0.5 and 4, since 8 = 0.5 * 2^4.
int MathFrexp(lua_State* L)
{
    int e;
    lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int MathLdexp(lua_State* L)
{
    // The inverse of frexp: ldexp(0.5, 4) gives 8.
    lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), luaL_checkint(L, 2)));
    return 1;
}

// Less selects min. At least one number is required: for 3, 1, 2, best starts at 3, becomes 1, and
// 2 does not replace it.
template <bool Less> int MinMax(lua_State* L)
{
    int n = lua_gettop(L);
    lua_Number best = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        if (Less ? d < best : d > best)
            best = d;
    }
    lua_pushnumber(L, best);
    return 1;
}

int MathRandom(lua_State* L)
{
    // In [0, 1): the generator's range is 0 to Max.
    lua_Number r = lua_Number(TScriptRandom::Next() % TScriptRandom::Max) / lua_Number(TScriptRandom::Max);
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        int u = luaL_checkint(L, 1);
        luaL_argcheck(L, 1 <= u, 1, "interval is empty");
        // With u = 6 and r = 0.5 this gives floor(3) + 1 = 4; since r < 1, the result never
        // exceeds u.
        lua_pushnumber(L, std::floor(r * u) + 1);
        break;
    }
    case 2: {
        int l = luaL_checkint(L, 1);
        int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
        // The width is computed in lua_Number, so u - l + 1 cannot overflow int. With l = 3, u = 5
        // and r = 0.9 it gives floor(2.7) + 3 = 5.
        lua_pushnumber(L, std::floor(r * (lua_Number(u) - l + 1)) + l);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int MathRandomSeed(lua_State* L)
{
    // A negative int is converted to unsigned, so any integer is accepted as a seed.
    TScriptRandom::Seed(static_cast<unsigned int>(luaL_checkint(L, 1)));
    return 0;
}

// The C library's functions are not addressable, hence a lambda each.
const luaL_reg MathFuncs[] = {
    {"abs", Unary<[](double x) { return std::fabs(x); }>},
    {"sin", Unary<[](double x) { return std::sin(x); }>},
    {"cos", Unary<[](double x) { return std::cos(x); }>},
    {"tan", Unary<[](double x) { return std::tan(x); }>},
    {"asin", Unary<[](double x) { return std::asin(x); }>},
    {"acos", Unary<[](double x) { return std::acos(x); }>},
    {"atan", Unary<[](double x) { return std::atan(x); }>},
    {"atan2", Binary<[](double y, double x) { return std::atan2(y, x); }>},
    {"ceil", Unary<[](double x) { return std::ceil(x); }>},
    {"floor", Unary<[](double x) { return std::floor(x); }>},
    {"mod", Binary<[](double x, double y) { return std::fmod(x, y); }>},
    {"frexp", MathFrexp},
    {"ldexp", MathLdexp},
    {"sqrt", Unary<[](double x) { return std::sqrt(x); }>},
    {"min", MinMax<true>},
    {"max", MinMax<false>},
    {"log", Unary<[](double x) { return std::log(x); }>},
    {"log10", Unary<[](double x) { return std::log10(x); }>},
    {"exp", Unary<[](double x) { return std::exp(x); }>},
    {"deg", Unary<[](double x) { return x / RadiansPerDegree; }>},
    {"pow", Binary<Pow>},
    {"rad", Unary<[](double x) { return x * RadiansPerDegree; }>},
    {"random", MathRandom},
    {"randomseed", MathRandomSeed},
    {nullptr, nullptr},
};

} // namespace

int luaopen_math(lua_State* L)
{
    luaL_openlib(L, LUA_MATHLIBNAME, MathFuncs, 0);
    lua_pushstring(L, "pi");
    lua_pushnumber(L, Pi);
    // The stack holds table, key, value, so -3 is the library table; this sets math.pi.
    lua_settable(L, -3);
    lua_pushstring(L, "__pow");
    lua_pushcfunction(L, Binary<Pow>);
    // __pow goes into the globals, not the math table, and uses the same function as math.pow.
    lua_settable(L, LUA_GLOBALSINDEX);
    lua_pop(L, 1);
    return 0;
}
