#pragma once

// The content-length probe: the size of one resource, asked of its server.

#include "text.h"

#include <cstdint>

// The Content-Length the server gives for a GET of `url`, in bytes; 0 on any
// failure and when the response has no such header. Blocks the calling thread
// until the response headers are in or the request has failed.
std::int64_t QueryContentLength(const Text &url);
