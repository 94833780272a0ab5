// SPDX-FileCopyrightText: 2026 the qv_remoteconfig authors
//
// SPDX-License-Identifier: Apache-2.0

#include "bench/LatencyRecorder.h"

#include <algorithm>
#include <cstdio>

namespace qv {
namespace bench {

void LatencyRecorder::Sort() {
    if (!m_bSorted) {
        std::sort(m_samples.begin(), m_samples.end());
        m_bSorted = true;
    }
}

double LatencyRecorder::PercentileUs(double p) {
    if (m_samples.empty()) {
        return 0.0;
    }
    Sort();
    const size_t last = m_samples.size() - 1;
    // Rounds p × (n − 1) to the nearest index and clamps it to the last one; e.g. 1001 samples and
    // p = 0.99 give index 990. Samples are nanoseconds, hence the division by 1000.
    const size_t index = std::min(last, static_cast<size_t>(p * static_cast<double>(last) + 0.5));
    return static_cast<double>(m_samples[index]) / 1000.0;
}

bool LatencyRecorder::WriteDistribution(const std::string& path, uint32_t points) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    Sort();
    std::fprintf(file, "# latency_us fraction_at_or_below (%zu requests)\n", m_samples.size());
    const size_t count = m_samples.size();
    // One line every count / points samples, at least every sample; e.g. 10000 samples and 1000
    // points give step 10 and lines at indices 0, 10, …, 9990.
    const size_t step = points == 0 ? 1 : std::max<size_t>(1, count / points);
    for (size_t i = 0; i < count; i += step) {
        std::fprintf(file, "%.3f %.6f\n", static_cast<double>(m_samples[i]) / 1000.0,
                     static_cast<double>(i + 1) / static_cast<double>(count));
    }
    // The last stepped index need not hold the largest sample, so the curve is closed at fraction
    // 1; with no samples only the header is written.
    if (count != 0) {
        std::fprintf(file, "%.3f 1.000000\n", static_cast<double>(m_samples.back()) / 1000.0);
    }
    // fclose also reports write errors still held in the buffer.
    return std::fclose(file) == 0;
}

}  // namespace bench
}  // namespace qv
