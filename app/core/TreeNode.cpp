/*
 * Links, searches, copies and deletes the nodes of the region and device tree. Each parent keeps
 * its first and last child and siblings form a doubly linked list, so the walks go down, across
 * and back up without extra storage. A node passed to AppendChild or InsertBefore stays outside
 * the tree; a heap clone goes in, and the tree deletes that clone later. No lock is taken here, so
 * callers must keep the tree unchanged while they walk it or use a returned pointer.
 */
#include "core/TreeNode.h"

#include <cstring>
#include <new>

// The walks below follow the links instead of recursing, so a deep tree read from a file
// cannot exhaust the stack.

CTreeNode::CTreeNode(std::int32_t id) : id_(id) {}

CTreeNode::~CTreeNode() {
    DeleteChildren();
}

std::int32_t CTreeNode::GetType() const {
    return TREE_NODE_ROOT;
}

CRegionNode* CTreeNode::AsRegion() {
    return nullptr;
}

CDeviceNode* CTreeNode::AsDevice() {
    return nullptr;
}

CTreeNode* CTreeNode::Clone() const {
    return new (std::nothrow) CTreeNode(id_);
}

void CTreeNode::VisitChildren(Visitor visitor, void* userData) const {
    CTreeNode* node = firstChild_;
    while (node != nullptr) {
        visitor(node, userData);
        if (node->firstChild_ != nullptr) {
            node = node->firstChild_;
            continue;
        }
        // Climbs from a last sibling to the nearest ancestor that has a next one. Testing for this
        // node first keeps the walk inside the subtree, since this node may have siblings of its
        // own.
        while (node != this && node->next_ == nullptr) {
            node = node->parent_;
        }
        if (node == this) {
            break;
        }
        node = node->next_;
    }
}

// Matches by id alone, so when a region and a device share an id, the one met first wins.
CTreeNode* CTreeNode::FindById(std::int32_t id) {
    if (id_ == id) {
        return this;
    }
    CTreeNode* node = firstChild_;
    while (node != nullptr) {
        if (node->id_ == id) {
            return node;
        }
        if (node->firstChild_ != nullptr) {
            node = node->firstChild_;
            continue;
        }
        while (node != this && node->next_ == nullptr) {
            node = node->parent_;
        }
        if (node == this) {
            break;
        }
        node = node->next_;
    }
    return nullptr;
}

CTreeNode* CTreeNode::FindChildByType(std::int32_t type) const {
    for (CTreeNode* child = firstChild_; child != nullptr; child = child->next_) {
        if (child->GetType() == type) {
            return child;
        }
    }
    return nullptr;
}

bool CTreeNode::IsDirectChild(const CTreeNode* node) const {
    return node != nullptr && node->parent_ == this;
}

// Clone copies no links, so appending a region that has devices attaches an empty region. Anything
// meant to go below it must be added through the returned pointer.
CTreeNode* CTreeNode::AppendChild(const CTreeNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    CTreeNode* child = node->Clone();
    if (child == nullptr) {
        return nullptr;
    }
    child->parent_ = this;
    child->prev_ = lastChild_;
    if (lastChild_ != nullptr) {
        lastChild_->next_ = child;
    } else {
        firstChild_ = child;
    }
    lastChild_ = child;
    return child;
}

CTreeNode* CTreeNode::InsertBefore(CTreeNode* existingChild, const CTreeNode* node) {
    if (!IsDirectChild(existingChild) || node == nullptr) {
        return nullptr;
    }
    CTreeNode* child = node->Clone();
    if (child == nullptr) {
        return nullptr;
    }
    child->parent_ = this;
    child->next_ = existingChild;
    child->prev_ = existingChild->prev_;
    if (existingChild->prev_ != nullptr) {
        existingChild->prev_->next_ = child;
    } else {
        firstChild_ = child;
    }
    existingChild->prev_ = child;
    return child;
}

bool CTreeNode::RemoveChild(CTreeNode* child) {
    if (!IsDirectChild(child)) {
        return false;
    }
    // Joins the two neighbours, or moves the parent's end pointer where one is lacking, before the
    // delete, so that no link to the freed node remains.
    if (child->prev_ != nullptr) {
        child->prev_->next_ = child->next_;
    } else {
        firstChild_ = child->next_;
    }
    if (child->next_ != nullptr) {
        child->next_->prev_ = child->prev_;
    } else {
        lastChild_ = child->prev_;
    }
    child->parent_ = child->prev_ = child->next_ = nullptr;
    delete child;  // its destructor deletes everything below it first
    return true;
}

void CTreeNode::DeleteChildren() {
    // Always delete the first child of the current parent once it has no children left.
    CTreeNode* node = firstChild_;
    while (node != nullptr) {
        if (node->firstChild_ != nullptr) {
            node = node->firstChild_;
            continue;
        }
        // The parent's first-child link has to move on before the delete, because the climb back
        // recognises a finished parent by its lack of children. With A holding B and C, B goes
        // first, then C, then A. Each node is childless when deleted, so the DeleteChildren call
        // in its destructor finds nothing and the calls do not nest with the depth.
        CTreeNode* parent = node->parent_;
        CTreeNode* next = node->next_;
        parent->firstChild_ = next;
        if (next != nullptr) {
            next->prev_ = nullptr;
        } else {
            parent->lastChild_ = nullptr;
        }
        node->parent_ = node->next_ = nullptr;
        delete node;
        if (next != nullptr) {
            node = next;
        } else {
            // After the last sibling the parent is next to go, unless it is this node, which only
            // loses its children.
            node = parent == this ? nullptr : parent;
        }
    }
    firstChild_ = lastChild_ = nullptr;
}

CRegionNode::CRegionNode(const char* name, std::int32_t id) : CTreeNode(id) {
    CopyRegistryText(name_, name);
}

std::int32_t CRegionNode::GetType() const {
    return TREE_NODE_REGION;
}

CRegionNode* CRegionNode::AsRegion() {
    return this;
}

CTreeNode* CRegionNode::Clone() const {
    return new (std::nothrow) CRegionNode(name_, GetId());
}

void CRegionNode::SetName(const char* name) {
    CopyRegistryText(name_, name);
}

CDeviceNode::CDeviceNode(const char* name, std::int32_t id) : CTreeNode(id) {
    CopyRegistryText(name_, name);
}

std::int32_t CDeviceNode::GetType() const {
    return TREE_NODE_DEVICE;
}

CDeviceNode* CDeviceNode::AsDevice() {
    return this;
}

// The SDK handle number is copied too, so both nodes name the same handle.
CTreeNode* CDeviceNode::Clone() const {
    auto* copy = new (std::nothrow) CDeviceNode(name_, GetId());
    if (copy == nullptr) {
        return nullptr;
    }
    copy->port_ = port_;
    copy->channelCount_ = channelCount_;
    std::memcpy(copy->host_, host_, sizeof(host_));
    std::memcpy(copy->user_, user_, sizeof(user_));
    std::memcpy(copy->password_, password_, sizeof(password_));
    copy->deviceType_ = deviceType_;
    copy->sdkHandle_ = sdkHandle_;
    return copy;
}

void CDeviceNode::SetName(const char* name) {
    CopyRegistryText(name_, name);
}

void CDeviceNode::GetAddress(std::uint16_t& port, char (&host)[kRegistryTextBytes]) const {
    port = port_;
    std::memcpy(host, host_, sizeof(host_));
}

// Changes the fields only: an attached session and the SDK handle stay as they were.
void CDeviceNode::SetAddress(std::uint16_t port, const char* host) {
    port_ = port;
    CopyRegistryText(host_, host);
}

void CDeviceNode::GetLogin(char (&user)[kRegistryTextBytes],
                           char (&password)[kRegistryTextBytes]) const {
    std::memcpy(user, user_, sizeof(user_));
    std::memcpy(password, password_, sizeof(password_));
}

void CDeviceNode::SetLogin(const char* user, const char* password) {
    CopyRegistryText(user_, user);
    CopyRegistryText(password_, password);
}
