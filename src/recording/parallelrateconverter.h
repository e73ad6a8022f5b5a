#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace quendel {

class PolyphaseResampler;

/// Converts one track file (read as its loudest channel) from `sourceRate` to `targetRate` on
/// worker threads: with a `PolyphaseResampler` where the rates' ratio has small terms (44100 :
/// 48000), with libsamplerate otherwise (a drifting clock's fine ratio). It works in independent
/// pieces of a few seconds handed out in order. Each piece starts early and reads on past its end
/// so the converter's filter sees the same neighbourhood as in one pass, and the pieces join
/// without a seam. Every worker keeps one file handle, one converter and one set of buffers for the
/// whole track and converts straight into the buffer a piece is handed out from, so nothing is
/// allocated, cleared or copied per piece.
class ParallelRateConverter {
public:
    /// Converts the `frames` frames of the file from `firstFrame` on. `fileRate` is the file's
    /// sample rate; `sourceRate` : `targetRate` is the conversion ratio in whole terms (the file's
    /// rate and the mix's, or the terms of a drifting clock's ratio).
    ParallelRateConverter(const QString &path, std::int64_t firstFrame, std::int64_t frames, int fileRate,
                          std::int64_t sourceRate, std::int64_t targetRate);
    ~ParallelRateConverter();
    ParallelRateConverter(const ParallelRateConverter &) = delete;
    ParallelRateConverter &operator=(const ParallelRateConverter &) = delete;

    /// The next piece's converted frames, valid until the next call; empty after the last piece.
    std::span<const float> nextPiece();

private:
    struct Worker;
    struct Piece {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    Piece piece(std::int64_t index) const;
    void work(const QString &path, std::size_t workerIndex);

    std::int64_t m_firstFrame = 0;
    std::int64_t m_frames = 0;
    std::int64_t m_sourceRate = 0;
    std::int64_t m_targetRate = 0;
    // Shared by the workers; none where libsamplerate converts.
    std::unique_ptr<const PolyphaseResampler> m_filter;
    std::int64_t m_pieceFrames = 0;
    std::int64_t m_marginFrames = 0;
    std::int64_t m_pieceCount = 0;
    // Piece i is converted by worker i % workers, into its output buffer (i / workers) % 2.
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::int64_t m_nextPiece = 0;
    bool m_holdsPiece = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace quendel
