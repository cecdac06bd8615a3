/*
 * Turns a node's style id into the attribute list that is later handed to its widget.
 * ApplyStyleTable walks the node tree, finds the run for a style id and passes the table from
 * there on to BuildAttributeList, which asks RuleFor how an attribute's value is stored and then
 * scales, copies or drops it. No state is kept between calls, so the table and the scale must be
 * passed in each time.
 */
#include "setup/frontend/style_table.h"

#include <cstdint>
#include <cstring>

namespace setup {
namespace {

enum class Stored : uint8_t { kSkip, kScaleXSigned, kScaleXUnsigned, kScaleYSigned, kScaleYUnsigned, kCopy };

struct Rule {
  Stored how;
  uint8_t size;
};

bool In(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

// The groups do not overlap, so the order of the tests does not matter: 365 is scaled, 366 is
// copied as one byte, and 598 matches nothing and is skipped.
Rule RuleFor(uint32_t id) {
  switch (id) {
    case 301:
    case 322:
    case 333:
    case 334:
      return {Stored::kScaleXSigned, 4};
    case 303:
    case 350:
    case 351:
    case 402:
    case 403:
    case 404:
    case 513:
    case 527:
    case 537:
      return {Stored::kScaleXUnsigned, 4};
    case 302:
    case 323:
      return {Stored::kScaleYSigned, 4};
    case 304:
    case 310:
    case 512:
    case 528:
    case 538:
      return {Stored::kScaleYUnsigned, 4};
    default:
      break;
  }
  if (In(id, 362, 365)) return {Stored::kScaleXUnsigned, 4};
  // 16 bytes.
  if (id == 309 || id == 313 || id == 324 || id == 326 || id == 327 || id == 367 || id == 368 || id == 370 ||
      id == 371 || In(id, 377, 379) || id == 381 || In(id, 501, 510) || In(id, 514, 516) || In(id, 519, 526) ||
      In(id, 529, 536) || In(id, 539, 548) || In(id, 559, 561) || In(id, 565, 571) || In(id, 573, 581)) {
    return {Stored::kCopy, 16};
  }
  if (In(id, 356, 361) || id == 387) return {Stored::kCopy, 8};
  if (id == 305 || id == 306 || In(id, 314, 317) || In(id, 336, 347) || id == 389 || id == 397 || id == 407 ||
      id == 517 || id == 518 || In(id, 1000, 1033)) {
    return {Stored::kCopy, 4};
  }
  if (id == 372 || id == 373 || id == 375 || id == 376 || In(id, 382, 386) || In(id, 549, 558) || In(id, 562, 564) ||
      In(id, 582, 597) || In(id, 599, 605)) {
    return {Stored::kCopy, 2};
  }
  if (id == 312 || In(id, 328, 332) || id == 335 || id == 348 || id == 349 || In(id, 352, 355) || id == 366 ||
      id == 388 || In(id, 390, 395) || In(id, 398, 401) || id == 405 || id == 406 || id == 408 || id == 409) {
    return {Stored::kCopy, 1};
  }
  return {Stored::kSkip, 0};
}

// The product, truncated toward zero; one past the range of the stored width saturates instead of wrapping.
int32_t ScaleSigned(int32_t v, float factor) {
  const float scaled = static_cast<float>(v) * factor;
  // INT32_MAX has no exact float, so the test is against 2^31. The limits must come before the
  // cast, which is undefined for a value out of range.
  if (scaled >= 2147483648.0f) return INT32_MAX;
  if (scaled <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

uint32_t ScaleUnsigned(uint32_t v, float factor) {
  const float scaled = static_cast<float>(v) * factor;
  if (scaled >= 4294967296.0f) return UINT32_MAX;
  // Written as a negation so that a NaN product gives 0 too, instead of reaching the cast.
  if (!(scaled > 0.0f)) return 0;
  return static_cast<uint32_t>(scaled);
}

void AppendU32(OwnedAttributes& list, uint32_t id, uint32_t v) {
  uint8_t bytes[4];
  std::memcpy(bytes, &v, 4);
  list.Append(id, bytes);
}

}  // namespace

ScaleFactors ScaleFactors::ForScreen(uint32_t width, uint32_t height) {
  // 1920 x 1080 gives x = 1.875 and y = 1.40625, so the two axes may stretch differently.
  return {static_cast<float>(width) * (1.0f / 1024.0f), static_cast<float>(height) / 768.0f};
}

void BuildAttributeList(OwnedAttributes& list, StyleTable run, ScaleFactors scale) {
  list.Clear();
  for (const StyleEntry& e : run) {
    // The span reaches to the end of the whole table, so this stop is what keeps the next style's
    // entries out of the list.
    if (e.attribute == 0) break;
    const Rule rule = RuleFor(e.attribute);
    // A negative number survives in the low half: -8 scaled by 1.5 becomes -12.
    const uint32_t low = static_cast<uint32_t>(e.value);
    switch (rule.how) {
      case Stored::kSkip:
        break;
      case Stored::kScaleXSigned:
      case Stored::kScaleYSigned: {
        const float factor = rule.how == Stored::kScaleXSigned ? scale.x : scale.y;
        AppendU32(list, e.attribute, static_cast<uint32_t>(ScaleSigned(static_cast<int32_t>(low), factor)));
        break;
      }
      case Stored::kScaleXUnsigned:
      case Stored::kScaleYUnsigned: {
        const float factor = rule.how == Stored::kScaleXUnsigned ? scale.x : scale.y;
        AppendU32(list, e.attribute, ScaleUnsigned(low, factor));
        break;
      }
      case Stored::kCopy: {
        // Zeroed first, so a 16-byte entry with null `bytes` is still appended, as sixteen zeros.
        uint8_t bytes[16] = {};
        if (rule.size == 16) {
          if (e.bytes != nullptr) std::memcpy(bytes, e.bytes, 16);
        } else {
          // Takes the low-order bytes on a little-endian machine: 0x140 under a one-byte id is
          // stored as 0x40.
          std::memcpy(bytes, &e.value, rule.size);
        }
        list.Append(e.attribute, base::Bytes(bytes, rule.size));
        break;
      }
    }
  }
}

void ApplyStyleTable(PageItemNode& node, StyleTable table, ScaleFactors scale) {
  // Raised before the search, so a node without a run is refreshed as well; it keeps the
  // attributes it had.
  RaiseDirty(node.dirty, DirtyLevel::kFull);
  // The first run of a style id wins, because the loop stops after building from it.
  for (size_t i = 0; i < table.size() && table[i].style_id != 0; ++i) {
    if (table[i].style_id != node.style_id) continue;
    BuildAttributeList(node.attributes, table.subspan(i), scale);
    break;
  }
  for (PageItemNode* c = node.first_child; c != nullptr; c = c->next) ApplyStyleTable(*c, table, scale);
}

}  // namespace setup
