#include "localdb/engine/frame_vfs.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace localdb {

namespace {

// SQLite writes each log frame as its header followed at once by its page, at the next
// offset. A header is held back until that write comes and then goes out with it; any other
// call on the file writes a held header first, so nothing else ever sees the file without it.
// Held bytes never outlive the write of their frame: the log index that makes frames visible
// to other connections is updated only after all frames of a commit are written.
constexpr int kFrameHeaderBytes = 24;

struct FrameFile {
    sqlite3_file base;  // base.pMethods is frameMethods
    sqlite3_file *real;
    sqlite3_int64 heldOffset;
    int heldSize;  // 0, or kFrameHeaderBytes
    unsigned char held[kFrameHeaderBytes];
    unsigned char *joined;  // header + page, reused for every frame
    int joinedCapacity;
};

sqlite3_vfs *realVfs = nullptr;
sqlite3_vfs frameVfs;
sqlite3_io_methods frameMethods;

constexpr size_t realFileOffset()
{
    return (sizeof(FrameFile) + 7) & ~size_t(7);
}

FrameFile *frameFile(sqlite3_file *file)
{
    return reinterpret_cast<FrameFile *>(file);
}

sqlite3_file *realFile(sqlite3_file *file)
{
    return frameFile(file)->real;
}

int writeHeld(FrameFile *file)
{
    if (file->heldSize == 0)
        return SQLITE_OK;
    const int size = file->heldSize;
    file->heldSize = 0;
    return file->real->pMethods->xWrite(file->real, file->held, size, file->heldOffset);
}

int frameClose(sqlite3_file *file)
{
    FrameFile *frame = frameFile(file);
    const int held = writeHeld(frame);
    const int closed = frame->real->pMethods->xClose(frame->real);
    sqlite3_free(frame->joined);
    frame->joined = nullptr;
    return held != SQLITE_OK ? held : closed;
}

int frameWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    FrameFile *frame = frameFile(file);
    if (frame->heldSize != 0 && offset == frame->heldOffset + frame->heldSize) {
        const int total = frame->heldSize + amount;
        if (frame->joinedCapacity < total) {
            auto *grown = static_cast<unsigned char *>(sqlite3_realloc(frame->joined, total));
            if (!grown)
                return SQLITE_IOERR_NOMEM;
            frame->joined = grown;
            frame->joinedCapacity = total;
        }
        std::memcpy(frame->joined, frame->held, size_t(frame->heldSize));
        std::memcpy(frame->joined + frame->heldSize, data, size_t(amount));
        const sqlite3_int64 start = frame->heldOffset;
        frame->heldSize = 0;
        return frame->real->pMethods->xWrite(frame->real, frame->joined, total, start);
    }
    if (const int rc = writeHeld(frame); rc != SQLITE_OK)
        return rc;
    if (amount == kFrameHeaderBytes) {
        std::memcpy(frame->held, data, kFrameHeaderBytes);
        frame->heldOffset = offset;
        frame->heldSize = kFrameHeaderBytes;
        return SQLITE_OK;
    }
    return frame->real->pMethods->xWrite(frame->real, data, amount, offset);
}

// Every other method writes a held header first, then does what the default layer does.
template <typename Call>
int afterHeld(sqlite3_file *file, Call call)
{
    if (const int rc = writeHeld(frameFile(file)); rc != SQLITE_OK)
        return rc;
    return call(realFile(file));
}

int frameRead(sqlite3_file *file, void *data, int amount, sqlite3_int64 offset)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xRead(real, data, amount, offset); });
}

int frameTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xTruncate(real, size); });
}

int frameSync(sqlite3_file *file, int flags)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xSync(real, flags); });
}

int frameFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xFileSize(real, size); });
}

int frameLock(sqlite3_file *file, int level)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xLock(real, level); });
}

int frameUnlock(sqlite3_file *file, int level)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xUnlock(real, level); });
}

int frameCheckReservedLock(sqlite3_file *file, int *reserved)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xCheckReservedLock(real, reserved); });
}

int frameFileControl(sqlite3_file *file, int operation, void *argument)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xFileControl(real, operation, argument); });
}

int frameSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realFile(file);
    return real->pMethods->xSectorSize(real);
}

int frameDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realFile(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

int frameShmMap(sqlite3_file *file, int region, int size, int extend, void volatile **mapped)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xShmMap(real, region, size, extend, mapped); });
}

int frameShmLock(sqlite3_file *file, int offset, int count, int flags)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xShmLock(real, offset, count, flags); });
}

void frameShmBarrier(sqlite3_file *file)
{
    writeHeld(frameFile(file));
    sqlite3_file *real = realFile(file);
    real->pMethods->xShmBarrier(real);
}

int frameShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xShmUnmap(real, deleteFlag); });
}

int frameFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **page)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xFetch(real, offset, amount, page); });
}

int frameUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return afterHeld(file, [&](sqlite3_file *real) { return real->pMethods->xUnfetch(real, offset, page); });
}

// Only the log goes through the frame methods; the database file and the rest are the
// default layer's own files, opened in place.
int frameOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    if ((flags & SQLITE_OPEN_WAL) == 0)
        return realVfs->xOpen(realVfs, name, file, flags, outFlags);
    FrameFile *frame = frameFile(file);
    std::memset(frame, 0, sizeof(FrameFile));
    frame->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + realFileOffset());
    const int rc = realVfs->xOpen(realVfs, name, frame->real, flags, outFlags);
    if (rc != SQLITE_OK || frame->real->pMethods == nullptr) {
        frame->base.pMethods = nullptr;  // nothing to close
        return rc;
    }
    if (frame->real->pMethods->iVersion < 3) {
        // A default layer without memory-mapped reads: only the methods it has.
        frame->real->pMethods->xClose(frame->real);
        frame->base.pMethods = nullptr;
        return realVfs->xOpen(realVfs, name, file, flags, outFlags);
    }
    frame->base.pMethods = &frameMethods;
    return SQLITE_OK;
}

void registerFrameVfs()
{
    realVfs = sqlite3_vfs_find(nullptr);
    frameVfs = *realVfs;
    frameVfs.zName = "localdb_frames";
    frameVfs.pNext = nullptr;
    const size_t fileSize = realFileOffset() + size_t(realVfs->szOsFile);
    frameVfs.szOsFile = int(fileSize);
    frameVfs.xOpen = frameOpen;

    frameMethods = sqlite3_io_methods{};
    frameMethods.iVersion = 3;
    frameMethods.xClose = frameClose;
    frameMethods.xRead = frameRead;
    frameMethods.xWrite = frameWrite;
    frameMethods.xTruncate = frameTruncate;
    frameMethods.xSync = frameSync;
    frameMethods.xFileSize = frameFileSize;
    frameMethods.xLock = frameLock;
    frameMethods.xUnlock = frameUnlock;
    frameMethods.xCheckReservedLock = frameCheckReservedLock;
    frameMethods.xFileControl = frameFileControl;
    frameMethods.xSectorSize = frameSectorSize;
    frameMethods.xDeviceCharacteristics = frameDeviceCharacteristics;
    frameMethods.xShmMap = frameShmMap;
    frameMethods.xShmLock = frameShmLock;
    frameMethods.xShmBarrier = frameShmBarrier;
    frameMethods.xShmUnmap = frameShmUnmap;
    frameMethods.xFetch = frameFetch;
    frameMethods.xUnfetch = frameUnfetch;
    sqlite3_vfs_register(&frameVfs, 0);
}

}  // namespace

const char *frameVfsName()
{
    static std::once_flag registered;
    std::call_once(registered, registerFrameVfs);
    return frameVfs.zName;
}

}  // namespace localdb
