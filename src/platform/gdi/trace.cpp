// The drawing trace: SetDrawTrace, and the one-line-per-operation writer that
// the drawing and window layers share.
//
// Provides: one process-wide trace file; lines written as they come, each
// ended by a line feed.
// Leaves out: timestamps, the context an operation went to, and flushing
// after every line (the file is flushed when it is closed or when the
// reader flushes it).
#include <cstdarg>
#include <cstdio>

#include "platform/gdi/gdi_internal.h"
#include "platform/pelmorath_platform.h"

namespace pelmorath::gdi {

std::FILE* TraceFile = nullptr;

void Trace(const char* format, ...) {
    if (TraceFile == nullptr) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(TraceFile, format, arguments);
    va_end(arguments);
    std::fputc('\n', TraceFile);
}

}  // namespace pelmorath::gdi

void SetDrawTrace(FILE* file) {
    pelmorath::gdi::FlushLines();  // a trace's reader may look at the pixels
    pelmorath::gdi::TraceFile = file;
}
