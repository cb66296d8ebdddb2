#pragma once

// Sample-rate conversion of one channel of float samples through libswresample, streamed:
// push input in any portions and collect the output as it becomes ready, then flush.

#include <memory>
#include <span>
#include <vector>

namespace korvel {

class MonoResampler {
  public:
    // Equal rates pass samples through unchanged. Throws std::runtime_error when the converter
    // cannot be set up.
    MonoResampler(int inputRate, int outputRate);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // Appends the output produced so far to `out`.
    void push(std::span<const float> input, std::vector<float>& out);
    // Drains the converter's delay into `out`; no more input afterwards.
    void flush(std::vector<float>& out);

  private:
    struct Context;
    std::unique_ptr<Context> context_;
};

}  // namespace korvel
