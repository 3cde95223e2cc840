#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

// Whether each path names something that exists, as stat() tells it: a
// folder counts, a link counts by what it points to. Meant for many paths at
// once, such as the finished files of a long download history: a folder that
// holds many of them is read once and its names looked up, instead of one
// stat per path that walks the whole path again. A link or an entry of
// unknown type is still asked with stat, and so is a name the listing lacks
// unless the listing was whole on a file system that compares names byte for
// byte; so the answer is the same as one stat per path.
//
// `exists` gets one entry per path (1 or 0). Returns false, with `exists`
// incomplete, once *pAbort is non-zero.
bool PathsExist(const std::vector<QString> &paths, std::vector<uint8_t> &exists,
                const std::atomic<int> *pAbort = nullptr);
