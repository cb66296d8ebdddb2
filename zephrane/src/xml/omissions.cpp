#include "zephrane/xml/omissions.h"

#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace {
thread_local OmissionRecording* activeRecording = nullptr;
}  // namespace

OmissionRecording::OmissionRecording() : outer_(activeRecording) { activeRecording = this; }
OmissionRecording::~OmissionRecording() { activeRecording = outer_; }

bool recordingOmissions() { return activeRecording != nullptr; }

void noteOmission(const std::string& what, std::size_t count) {
    if (activeRecording && count > 0) activeRecording->counts_[what] += count;
}

void noteLeftOutItem(const XMLNode* node) {
    if (node && node->isElement()) noteOmission(node->name().value_or(""));
}

}  // namespace zephrane
