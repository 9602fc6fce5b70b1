// CADHOST_OWN_MALLOC: defined when a sanitizer brings its own allocator in place of the C library's
// (its heap takes none of the C library's tunables and has no program break).
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CADHOST_OWN_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CADHOST_OWN_MALLOC 1
#endif
