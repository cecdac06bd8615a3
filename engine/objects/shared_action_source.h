// The engine's shared ActionSource, which the message-box loops read. It exists only while some worker holds a
// lease on it: the first lease creates it and destroys it again when it ends; leases taken meanwhile share it.
#pragma once

#include <memory>

#include "base/result.h"
#include "engine/objects/action_source.h"

namespace engine {

class SharedActionSource {
 public:
  class Lease {
   public:
    Lease(Lease&& other) noexcept : owner_(other.owner_), created_(other.created_) { other.owner_ = nullptr; }
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (owner_ != nullptr && created_) owner_->source_.reset();
    }
    ActionSource& source() const { return *owner_->source_; }

   private:
    friend class SharedActionSource;
    Lease(SharedActionSource& owner, bool created) : owner_(&owner), created_(created) {}
    SharedActionSource* owner_;
    bool created_;
  };

  // The source, creating it when there is none; the creation's failure otherwise.
  base::Result<Lease> Acquire();
  // The source while one exists; null otherwise. A loop on it relies on its caller's lease.
  ActionSource* get() const { return source_.get(); }

 private:
  std::unique_ptr<ActionSource> source_;
};

}  // namespace engine
