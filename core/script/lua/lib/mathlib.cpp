// The math library (angles in radians) and the global __pow that the
// virtual machine calls for ^ on operands that are not both numbers.
#include "auxlib.h"
#include "lualib.h"
#include "scriptrandom.h"

#include <cmath>

namespace {

constexpr lua_Number Pi = 3.14159265358979323846;
constexpr lua_Number RadiansPerDegree = Pi / 180.0;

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

double Abs(double x)
{
    return std::fabs(x);
}
double Sin(double x)
{
    return std::sin(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Acos(double x)
{
    return std::acos(x);
}
double Atan(double x)
{
    return std::atan(x);
}
double Atan2(double y, double x)
{
    return std::atan2(y, x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Mod(double x, double y)
{
    return std::fmod(x, y);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Log(double x)
{
    return std::log(x);
}
double Log10(double x)
{
    return std::log10(x);
}
double Exp(double x)
{
    return std::exp(x);
}
double Deg(double x)
{
    return x / RadiansPerDegree;
}
double Rad(double x)
{
    return x * RadiansPerDegree;
}
double Pow(double x, double y)
{
    return std::pow(x, y);
}

int MathFrexp(lua_State* L)
{
    int e;
    lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int MathLdexp(lua_State* L)
{
    lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), luaL_checkint(L, 2)));
    return 1;
}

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
        lua_pushnumber(L, std::floor(r * u) + 1);
        break;
    }
    case 2: {
        int l = luaL_checkint(L, 1);
        int u = luaL_checkint(L, 2);
        luaL_argcheck(L, l <= u, 2, "interval is empty");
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
    TScriptRandom::Seed(static_cast<unsigned int>(luaL_checkint(L, 1)));
    return 0;
}

const luaL_reg MathFuncs[] = {
    {"abs", Unary<Abs>},   {"sin", Unary<Sin>},     {"cos", Unary<Cos>},    {"tan", Unary<Tan>},
    {"asin", Unary<Asin>}, {"acos", Unary<Acos>},   {"atan", Unary<Atan>},  {"atan2", Binary<Atan2>},
    {"ceil", Unary<Ceil>}, {"floor", Unary<Floor>}, {"mod", Binary<Mod>},   {"frexp", MathFrexp},
    {"ldexp", MathLdexp},  {"sqrt", Unary<Sqrt>},   {"min", MinMax<true>},  {"max", MinMax<false>},
    {"log", Unary<Log>},   {"log10", Unary<Log10>}, {"exp", Unary<Exp>},    {"deg", Unary<Deg>},
    {"pow", Binary<Pow>},  {"rad", Unary<Rad>},     {"random", MathRandom}, {"randomseed", MathRandomSeed},
    {nullptr, nullptr},
};

} // namespace

int luaopen_math(lua_State* L)
{
    luaL_openlib(L, LUA_MATHLIBNAME, MathFuncs, 0);
    lua_pushstring(L, "pi");
    lua_pushnumber(L, Pi);
    lua_settable(L, -3);
    lua_pushstring(L, "__pow");
    lua_pushcfunction(L, Binary<Pow>);
    lua_settable(L, LUA_GLOBALSINDEX);
    lua_pop(L, 1);
    return 0;
}
