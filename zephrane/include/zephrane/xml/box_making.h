#pragma once
// PropertyOwner::makeBox, for the files that define the constructors of element types and
// property groups (the model's are defined in src/model/made_values.cpp and beside their
// types).
//
// Making a box instantiates its type whole: its declaration and the code that reads, writes,
// checks, compares, hashes and copies the property, and through a list's reading the types of
// its children. Every file that includes an element type names the makeBox of each of its
// members (their initializers do); with the definition out of sight those files leave it to the
// file that defines the type's constructor, and the library compiles each box type once. (A
// sanitized compile spent about 30 s on it in every file that included the document.) A
// constructor made where this header is not included uses the boxes the defined one made:
// both run the same member initializers.
#include <memory>
#include <new>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "zephrane/xml/property_box.h"

namespace zephrane {

template <class Box, class... Options>
Box* PropertyOwner::makeBox(std::string_view label, Options&&... options) {
    using Declaration = typename Box::Declaration;
    std::unique_ptr<Declaration> recorded;
    if (block_->recording_) {
        recorded = std::make_unique<Declaration>(label);
        (recorded->apply(std::forward<Options>(options)), ...);
    }
    const Placement place =
        placeBox(label, std::move(recorded), sizeof(Box), alignof(Box), typeid(Declaration));
    Box* box = ::new (place.address) Box(static_cast<const Declaration&>(*place.declaration));
    ++block_->constructed_;
    return box;
}

}  // namespace zephrane
