// Preloaded into a program to make the settings store's writes fail as on a full disk or a
// read-only file system, which folder permissions cannot do for root.
//   STORE_FAULT=enospc  writes to the store's temporary files fail with ENOSPC
//   STORE_FAULT=erofs   creating a temporary file or renaming over the store fails with EROFS
// Only names containing "registry.reg" are touched; everything else passes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int faultIs(const char* kind) {
    const char* fault = getenv("STORE_FAULT");
    return fault != NULL && strcmp(fault, kind) == 0;
}

static int isStoreName(const char* path) {
    return path != NULL && strstr(path, "registry.reg") != NULL;
}

static int fdIsStoreFile(int fd) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return 0;
    }
    target[length] = '\0';
    return isStoreName(target);
}

ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (real == NULL) {
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    }
    if (faultIs("enospc") && fdIsStoreFile(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}

int mkostemp(char* pattern, int flags) {
    static int (*real)(char*, int);
    if (real == NULL) {
        real = (int (*)(char*, int))dlsym(RTLD_NEXT, "mkostemp");
    }
    if (faultIs("erofs") && isStoreName(pattern)) {
        errno = EROFS;
        return -1;
    }
    return real(pattern, flags);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (real == NULL) {
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    }
    if (faultIs("erofs") && (isStoreName(from) || isStoreName(to))) {
        errno = EROFS;
        return -1;
    }
    return real(from, to);
}
