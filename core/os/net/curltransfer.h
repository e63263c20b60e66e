#pragma once
// The libcurl transport behind StartHttpTransfer. No libcurl type leaves
// curltransfer.cpp.

#include "core/os/net/httptransfer.h"

namespace os {

std::unique_ptr<THttpTransfer> StartCurlTransfer(THttpRequestSpec spec);

} // namespace os
