#pragma once
// Reading of the elements whose story children may come in any layout (clip, sync-clip).
#include "zephrane/model/clips/anchor_item.h"
#include "zephrane/model/clips/clip_item.h"
#include "zephrane/model/clips/clip_story_item.h"
#include "zephrane/model/clips/sync_clip_item.h"
#include "zephrane/xml/element.h"
#include "zephrane/xml/element_children.h"

namespace zephrane {

/// Reads a compound clip or sync-clip: its story children are matched as one list in
/// document order, then kept as item and anchored list when they have that layout.
template <class Self, class Item>
Self readStoryClip(const XMLNode& element, const XMLContext& context) {
    Self value;
    const PropertyBox* item = &value.item.box();
    const PropertyBox* anchored = &value.anchored.box();
    processChildren(element, [&](Expect<XMLNodePtr>& expect) {
        for (PropertyBox* box : value.properties()) {
            if (box == item || box == anchored) continue;
            if (box->kind() == PropertyBox::Kind::embedded) {
                readProperties(static_cast<EmbeddedBox*>(box)->ownGroup().properties(), element,
                               expect, context);
            } else if (box->supports(context.version)) {
                box->read(element, expect, context);
            }
        }
        skipComments(expect);
    });
    std::vector<ClipStoryItem> story = value.story.get();
    if (story.empty()) return value;
    std::optional<Item> first = convertItem<Item>(story.front());
    std::vector<AnchorItem> rest;
    for (std::size_t i = 1; first && i < story.size(); ++i) {
        std::optional<AnchorItem> connected = convertItem<AnchorItem>(story[i]);
        if (!connected) {
            first.reset();
            break;
        }
        rest.push_back(std::move(*connected));
    }
    if (first) {
        value.item = std::move(*first);
        value.anchored = std::move(rest);
        value.story = std::vector<ClipStoryItem>{};
    }
    return value;
}

}  // namespace zephrane
