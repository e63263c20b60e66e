// The score server's replies as the client reads them: whole, and in
// pieces through the receiver the HTTP worker feeds.
#include "tests/fuzz/fuzzsupport.h"

#include "core/services/scores/hiscoreprotocol.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    THiscoreReply reply;
    ParseHiscoreReply(data, size, reply);
    if (reply.IsAccepted() && reply.mOwnRow >= int(reply.mScores.size()))
        __builtin_trap();
    if (reply.mScores.size() > size_t(kMaxLocalRows))
        __builtin_trap();

    THiscoreReplySink sink;
    if (!sink.Open())
        return 0;
    // Pieces of a size the input's first byte picks.
    const size_t piece = size > 0 ? size_t(data[0]) * 37 + 1 : 1;
    for (size_t at = 0; at < size; at += piece)
        if (!sink.Write(data + at, std::min(piece, size - at)))
            break;
    sink.Close();
    return 0;
}
