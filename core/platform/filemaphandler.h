#pragma once
// A pack file mapped read-only into memory. Copies of a handler share the
// one mapping.

#include "core/os/system/mappedfile.h"
#include "core/platform/tstring.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TFileMapData {
public:
    // A path beginning with "::" is relative to the current folder.
    bool Open(const TString& path);
    void Close() { mFile.Close(); }
    const uint8_t* GetBase() const { return mFile.Data(); }
    size_t GetSize() const { return mFile.Size(); }

private:
    os::TMappedFile mFile;
};

class TFileMapHandler {
public:
    TFileMapHandler() = default;
    virtual ~TFileMapHandler() = default;
    TFileMapHandler(const TFileMapHandler&) = default;
    TFileMapHandler& operator=(const TFileMapHandler&) = default;

    // Remembers the path and maps the file.
    bool Open(const TString& path);
    // Unmaps; the handler keeps its name.
    void Close();
    const uint8_t* GetBase() const { return mData ? mData->GetBase() : nullptr; }
    // The mapping itself; slices hold it so a re-mount never pulls the bytes
    // from under an open file.
    std::shared_ptr<const TFileMapData> GetData() const { return mData; }
    size_t GetSize() const { return mData ? mData->GetSize() : 0; }
    const TString& GetName() const { return mName; }

private:
    std::shared_ptr<TFileMapData> mData;
    TString mName;
};
