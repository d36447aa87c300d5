#pragma once
/// How a component signs up with the service that serves it (the render service its cameras and
/// lights, the sound service its voices, the navigation service its agents), written once.
///
/// The service keeps a ServiceList: one entry per member, a pointer to it or a record of what the
/// service made for it. The member keeps a ServiceLink, which knows the list and its slot there:
///
///     void Light::OnEnable() { SignUp<RenderService>(*this); }
///     void Light::OnDisable() { link_.Leave(); }
///     void RenderService::Attach(Light& c) { lights_.Join(c.link_, &c); } // a ServiceList<Light*>
///
/// The member needs no destructor for it: a link that goes takes its entry off the list, and a
/// list that goes (with its service) unlinks every member, so neither side reaches the other once
/// it is gone. Joining twice keeps the one place; leaving twice does nothing.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace fs {

class ServiceListBase;

/// A member's place on a service's list. Not copied: it stands for the member it is part of.
class ServiceLink
{
public:
    ServiceLink() = default;
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;
    ~ServiceLink() { Leave(); }

    bool Listed() const { return list_ != nullptr; }
    /// The member's index in its list's entries; meaningful only while Listed.
    std::uint32_t Slot() const { return slot_; }
    /// Takes the member off its list (the list's onLeave runs first); nothing when it is on none.
    void Leave();

private:
    friend class ServiceListBase;
    ServiceListBase* list_ = nullptr;
    std::uint32_t slot_ = 0;
};

class ServiceListBase
{
public:
    ServiceListBase() = default;
    ServiceListBase(const ServiceListBase&) = delete;
    ServiceListBase& operator=(const ServiceListBase&) = delete;

protected:
    ~ServiceListBase() = default;

    friend class ServiceLink;
    virtual void Remove(std::uint32_t slot) = 0;
    static void Bind(ServiceLink& link, ServiceListBase* list, std::uint32_t slot)
    {
        link.list_ = list;
        link.slot_ = slot;
    }
    static bool IsOn(const ServiceLink& link, const ServiceListBase& list) { return link.list_ == &list; }
};

inline void ServiceLink::Leave()
{
    if (list_)
        list_->Remove(slot_);
}

/// Signs `member` up with its engine's service `S` (calls `S::Attach(member)`), when there is one.
/// A service whose Attach is private names this its friend.
template <class S, class C> void SignUp(C& member)
{
    if (S* service = member.Context().template Get<S>())
        service->Attach(member);
}

/// A service's members of one kind, kept side by side for the loops that read them every frame.
template <class Entry> class ServiceList final : public ServiceListBase
{
public:
    /// Any: a member leaving gives its slot to the last entry (constant time; the order changes).
    /// Kept: the entries after it close up, so the list keeps the order the members joined in.
    enum class Order
    {
        Any,
        Kept
    };

    explicit ServiceList(Order order = Order::Any) : order_(order) {}
    ~ServiceList()
    {
        for (ServiceLink* link : links_)
            Bind(*link, nullptr, 0);
    }

    /// Runs as an entry leaves, while it is still on the list: the service lets go of what it made
    /// for it. It must neither reach the member (it may be half destroyed) nor change the list.
    std::function<void(Entry&)> onLeave;
    /// Runs after an entry moved to another slot (for a service that handed its slot out).
    std::function<void(Entry&, std::uint32_t slot)> onMove;

    /// Puts `entry` last on the list for the member whose link is `link`. A member on this list
    /// already keeps its place and entry (false); one on another list leaves that first.
    bool Join(ServiceLink& link, Entry entry)
    {
        if (IsOn(link, *this))
            return false;
        link.Leave();
        Bind(link, this, static_cast<std::uint32_t>(entries_.size()));
        entries_.push_back(std::move(entry));
        links_.push_back(&link);
        return true;
    }

    /// The entry of the member whose link this is; null when it is not on this list.
    Entry* Find(const ServiceLink& link) { return IsOn(link, *this) ? &entries_[link.Slot()] : nullptr; }
    const Entry* Find(const ServiceLink& link) const
    {
        return IsOn(link, *this) ? &entries_[link.Slot()] : nullptr;
    }

    // Read like the vector it is.
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entry& operator[](std::size_t i) { return entries_[i]; }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }
    Entry& front() { return entries_.front(); }
    const Entry& front() const { return entries_.front(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    void Remove(std::uint32_t slot) override
    {
        if (onLeave)
            onLeave(entries_[slot]);
        Bind(*links_[slot], nullptr, 0);
        const std::uint32_t last = static_cast<std::uint32_t>(entries_.size() - 1);
        if (order_ == Order::Kept) {
            entries_.erase(entries_.begin() + slot);
            links_.erase(links_.begin() + slot);
            for (std::uint32_t i = slot; i < last; ++i)
                Moved(i);
            return;
        }
        if (slot != last) {
            entries_[slot] = std::move(entries_[last]);
            links_[slot] = links_[last];
        }
        entries_.pop_back();
        links_.pop_back();
        if (slot != last)
            Moved(slot);
    }

    void Moved(std::uint32_t slot)
    {
        Bind(*links_[slot], this, slot);
        if (onMove)
            onMove(entries_[slot], slot);
    }

    std::vector<Entry> entries_;
    std::vector<ServiceLink*> links_; ///< links_[i] belongs to the member of entries_[i]
    Order order_;
};

} // namespace fs
