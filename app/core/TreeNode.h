#pragma once

// Nodes of the region/device tree. The root is a bare CTreeNode with id 0; regions hold
// sub-regions and devices. Texts are at most 63 bytes; setters and constructors cut longer
// ones. The device manager owns the tree and guards it with its lock.

#include <cstdint>

#include "core/RegistryRecords.h"

class CRegionNode;
class CDeviceNode;

class CTreeNode {
public:
    explicit CTreeNode(std::int32_t id);
    // Deletes every node below this one. The session is not freed: whoever removes a
    // device node frees its session first.
    virtual ~CTreeNode();
    CTreeNode(const CTreeNode&) = delete;
    CTreeNode& operator=(const CTreeNode&) = delete;

    // TREE_NODE_ROOT for a bare node, TREE_NODE_REGION, TREE_NODE_DEVICE.
    virtual std::int32_t GetType() const;
    virtual CRegionNode* AsRegion();
    virtual CDeviceNode* AsDevice();
    // A new heap node of the same class with the same id and fields, without links or
    // session; null when memory runs out.
    virtual CTreeNode* Clone() const;

    const CRegionNode* AsRegion() const { return const_cast<CTreeNode*>(this)->AsRegion(); }
    const CDeviceNode* AsDevice() const { return const_cast<CTreeNode*>(this)->AsDevice(); }

    std::int32_t GetId() const { return id_; }
    CTreeNode* GetParent() const { return parent_; }
    CTreeNode* GetFirstChild() const { return firstChild_; }
    CTreeNode* GetNextSibling() const { return next_; }
    DeviceSession* GetSession() const { return session_; }
    void SetSession(DeviceSession* session) { session_ = session; }

    // Calls visitor(node, userData) for every node below this one, depth first, a parent
    // before its children, siblings in order. The visitor must not change the tree.
    using Visitor = void (*)(CTreeNode* node, void* userData);
    void VisitChildren(Visitor visitor, void* userData) const;
    template <class Function>
    void VisitChildren(Function function) const {
        VisitChildren([](CTreeNode* node, void* data) { (*static_cast<Function*>(data))(node); },
                      &function);
    }

    // This node when its id matches, else the first match below it depth first; null.
    CTreeNode* FindById(std::int32_t id);
    // The first direct child of that type; null.
    CTreeNode* FindChildByType(std::int32_t type) const;

    // Attaches a clone of `node` as the last child and returns the clone; the given node
    // stays with its owner. Null when `node` is null or cloning fails.
    CTreeNode* AppendChild(const CTreeNode* node);
    // Attaches a clone of `node` just before `existingChild`; null when that is not a
    // direct child.
    CTreeNode* InsertBefore(CTreeNode* existingChild, const CTreeNode* node);
    // Unlinks a direct child and deletes it with everything below it; false when `child`
    // is not a direct child.
    bool RemoveChild(CTreeNode* child);
    // Deletes every node below this one, each node's children before the node.
    void DeleteChildren();

private:
    bool IsDirectChild(const CTreeNode* node) const;

    CTreeNode* parent_ = nullptr;
    CTreeNode* prev_ = nullptr;
    CTreeNode* next_ = nullptr;
    CTreeNode* firstChild_ = nullptr;
    CTreeNode* lastChild_ = nullptr;
    std::int32_t id_ = 0;
    DeviceSession* session_ = nullptr;  // only device nodes ever hold one
};

class CRegionNode : public CTreeNode {
public:
    CRegionNode(const char* name, std::int32_t id);

    std::int32_t GetType() const override;
    CRegionNode* AsRegion() override;
    CTreeNode* Clone() const override;

    const char* GetName() const { return name_; }
    void SetName(const char* name);

private:
    char name_[kRegistryTextBytes] = {};
};

class CDeviceNode : public CTreeNode {
public:
    // Device type 0, no SDK handle yet.
    CDeviceNode(const char* name, std::int32_t id);

    std::int32_t GetType() const override;
    CDeviceNode* AsDevice() override;
    CTreeNode* Clone() const override;

    const char* GetName() const { return name_; }
    void SetName(const char* name);

    void GetAddress(std::uint16_t& port, char (&host)[kRegistryTextBytes]) const;
    void SetAddress(std::uint16_t port, const char* host);
    const char* GetHost() const { return host_; }
    std::uint16_t GetPort() const { return port_; }

    void GetLogin(char (&user)[kRegistryTextBytes], char (&password)[kRegistryTextBytes]) const;
    void SetLogin(const char* user, const char* password);

    std::uint16_t GetChannelCount() const { return channelCount_; }
    void SetChannelCount(std::uint16_t count) { channelCount_ = count; }

    // The kind of SDK device handle to create for this device.
    std::int32_t GetDeviceType() const { return deviceType_; }
    void SetDeviceType(std::int32_t type) { deviceType_ = type; }

    // Created by the auto-login thread on the first attempt; below 1 means none. Not
    // stored in the registry file.
    std::int32_t GetSdkHandle() const { return sdkHandle_; }
    void SetSdkHandle(std::int32_t handle) { sdkHandle_ = handle; }

private:
    char name_[kRegistryTextBytes] = {};
    std::uint16_t port_ = 0;
    std::uint16_t channelCount_ = 0;
    char host_[kRegistryTextBytes] = {};
    char user_[kRegistryTextBytes] = {};
    char password_[kRegistryTextBytes] = {};
    std::int32_t deviceType_ = 0;
    std::int32_t sdkHandle_ = 0;
};
