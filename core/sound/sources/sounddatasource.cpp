/*
 * Keeps the registry that maps extensions to builders and picks a builder for a file name. The map
 * is a function-local static, so it exists before the first registration whatever the order of
 * static initialisation.
 */
#include "core/sound/sources/sounddatasource.h"

#include "core/platform/filemap.h"

#include <map>

namespace {

std::map<TString, TSoundDataSourceBuilder*>& Builders()
{
    static std::map<TString, TSoundDataSourceBuilder*> builders;
    return builders;
}

} // namespace

void RegisterSoundDataSource(const TString& extension, TSoundDataSourceBuilder* builder)
{
    if (builder)
        Builders()[extension] = builder;
    else
        Builders().erase(extension);
}

std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& name, bool stream)
{
    const int dot = name.FindChar('.', TString::kBackwards);
    if (dot >= 0) {
        // Takes the text after the last dot: "music/theme.ogg" gives "ogg", while "a.b/c" gives
        // "b/c", which matches no builder.
        auto found = Builders().find(name.Mid(unsigned(dot) + 1));
        if (found != Builders().end())
            return found->second->Build(name, stream);
    }
    // std::map iterates in key order, so when several "<name>.<extension>" files exist, the
    // alphabetically first extension wins.
    for (const auto& [extension, builder] : Builders()) {
        if (FileExists(name + "." + extension))
            return builder->Build(name, stream);
    }
    return nullptr;
}
