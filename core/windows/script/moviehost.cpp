#include "core/windows/script/moviehost.h"

namespace {

// The installed movie host maker, null until one is set.
TMovieHostMaker gMaker = nullptr;

} // namespace

void SetMovieHostMaker(TMovieHostMaker maker)
{
    gMaker = maker;
}

TMovieHostMaker GetMovieHostMaker()
{
    return gMaker;
}
