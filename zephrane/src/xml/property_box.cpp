#include "zephrane/xml/property_box.h"

#include "zephrane/extensions/value_hash.h"
#include "zephrane/xml/embedded.h"

namespace zephrane {

const PropertyList& PropertyBox::groupProperties() const {
    static const PropertyList none;
    return none;
}

namespace {

bool listsEqual(const PropertyList& a, const PropertyList& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i]->equals(*b[i])) return false;
    }
    return true;
}

std::size_t listHash(const PropertyList& list) {
    std::size_t seed = list.size();
    for (const auto& box : list) seed = combineHash(seed, box->hash());
    return seed;
}

void assignList(const PropertyList& target, const PropertyList& source, bool deep) {
    for (std::size_t i = 0; i < target.size() && i < source.size(); ++i) {
        if (deep) {
            target[i]->assignDeepCopy(*source[i]);
        } else {
            target[i]->assignValue(*source[i]);
        }
    }
}

}  // namespace

bool PropertyOwner::propertiesEqual(const PropertyOwner& other) const {
    return listsEqual(properties_, other.properties_);
}

std::size_t PropertyOwner::propertiesHash() const { return listHash(properties_); }

void PropertyOwner::assignDeepCopy(const PropertyOwner& other) {
    assignList(properties_, other.properties_, true);
}

bool EmbeddedBox::equals(const PropertyBox& other) const {
    return listsEqual(members_, other.groupProperties());
}
std::size_t EmbeddedBox::hash() const { return listHash(members_); }
void EmbeddedBox::assignDeepCopy(const PropertyBox& other) {
    assignList(members_, other.groupProperties(), true);
}
void EmbeddedBox::assignValue(const PropertyBox& other) {
    assignList(members_, other.groupProperties(), false);
}

}  // namespace zephrane
