#pragma once
// What a write leaves out because the target version lacks it, counted per element (by its
// name) or attribute ("element@attribute") while a recording is active on this thread:
//
//     OmissionRecording recording;
//     std::string text = document.toXMLString(FCPXMLVersion::v1_8);
//     for (const auto& [what, count] : recording.counts()) ...
//
// Without a recording nothing is counted and writing pays nothing for it.
#include <cstddef>
#include <map>
#include <string>

namespace zephrane {

class XMLNode;

class OmissionRecording {
  public:
    OmissionRecording();
    ~OmissionRecording();
    OmissionRecording(const OmissionRecording&) = delete;
    OmissionRecording& operator=(const OmissionRecording&) = delete;

    const std::map<std::string, std::size_t>& counts() const { return counts_; }

  private:
    friend void noteOmission(const std::string& what, std::size_t count);
    std::map<std::string, std::size_t> counts_;
    OmissionRecording* outer_;
};

/// Whether a recording is active on this thread.
bool recordingOmissions();
/// Counts `count` left-out elements or attributes under `what` in the active recording.
void noteOmission(const std::string& what, std::size_t count = 1);
/// Counts a left-out element under its name (nothing for no node).
void noteLeftOutItem(const XMLNode* node);

}  // namespace zephrane
