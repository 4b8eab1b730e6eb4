/*
 * Parses the environment variable afresh at each call, but keeps the core count.
 */
#include "input/reading_threads.h"

#include <cstdlib>
#include <thread>

int WorkerOverride() {
    const char* text = std::getenv("PELMORATH_PARSE_WORKERS");
    if (text == nullptr) return -1;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // Empty text leaves end at text, "4x" leaves it at the x: both give -1.
    return end != text && *end == '\0' && n >= 0 && n <= 64 ? static_cast<int>(n) : -1;
}

unsigned MachineCores() {
    static const unsigned cores = std::thread::hardware_concurrency();
    return cores;
}
