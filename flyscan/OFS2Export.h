#pragma once

// Marks a member the flying-scan library exports; its version script decides
// what finally leaves the library.
#ifndef OFS2_EXPORT
#define OFS2_EXPORT __attribute__((visibility("default")))
#endif
