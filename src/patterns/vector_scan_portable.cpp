// The scan loops on CPUs without the x86-64 vector loops: byte by byte.
#include "patterns/vector_scan.h"

namespace rak::patterns {

std::span<const ScanKernels> availableScanKernels() { return {&kByteKernels, 1}; }

const ScanKernels& scanKernels() { return kByteKernels; }

}  // namespace rak::patterns
