/*
 * Checks the tree of root, region and device nodes: walking and searching, attaching and removing
 * children, cloning, text limits and very deep trees. Most structural checks build the same small
 * tree and compare the flat list of ids a walk produces, so one comparison covers both links and
 * order. Nodes are built as locals and attached as clones, which is why tests go on with the
 * returned pointers.
 */
#include "core/TreeNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The node the walk starts from is not in the list, only what lies below it.
std::vector<int> VisitOrder(const CTreeNode& node) {
    std::vector<int> ids;
    node.VisitChildren([&ids](CTreeNode* child) { ids.push_back(child->GetId()); });
    return ids;
}

// root: 1 { 11 { 111 }, 12, device 13 }, 2
std::unique_ptr<CTreeNode> SampleTree() {
    auto root = std::make_unique<CTreeNode>(0);
    CRegionNode r1("one", 1), r2("two", 2), r11("one-one", 11), r12("one-two", 12),
        r111("deep", 111);
    CDeviceNode d13("camera", 13);
    // Deeper nodes must be added through the returned clone; adding them to r1 would leave them
    // out of the tree, and r1 dies when this function returns.
    CTreeNode* one = root->AppendChild(&r1);
    root->AppendChild(&r2);
    CTreeNode* oneOne = one->AppendChild(&r11);
    one->AppendChild(&r12);
    one->AppendChild(&d13);
    oneOne->AppendChild(&r111);
    return root;
}

TEST(TreeNode, WalksDepthFirstWithParentsBeforeChildren) {
    auto root = SampleTree();
    EXPECT_EQ(VisitOrder(*root), (std::vector<int>{1, 11, 111, 12, 13, 2}));
    EXPECT_EQ(VisitOrder(*root->FindById(1)), (std::vector<int>{11, 111, 12, 13}));

    // Unlike a walk, a search by id includes the node it is called on.
    EXPECT_EQ(root->FindById(0), root.get());
    ASSERT_NE(root->FindById(111), nullptr);
    EXPECT_EQ(root->FindById(111)->GetParent()->GetId(), 11);
    EXPECT_EQ(root->FindById(2)->FindById(111), nullptr);  // only below the node asked
    EXPECT_EQ(root->FindById(999), nullptr);

    CTreeNode* one = root->FindById(1);
    EXPECT_EQ(one->FindChildByType(TREE_NODE_DEVICE)->GetId(), 13);
    EXPECT_EQ(one->FindChildByType(TREE_NODE_REGION)->GetId(), 11);
    EXPECT_EQ(root->FindById(2)->FindChildByType(TREE_NODE_DEVICE), nullptr);
}

TEST(TreeNode, LinksChangeOnlyThroughDirectChildren) {
    auto root = SampleTree();
    CTreeNode* one = root->FindById(1);
    CTreeNode* deep = root->FindById(111);
    CRegionNode extra("extra", 50);

    EXPECT_EQ(root->InsertBefore(deep, &extra), nullptr);  // a grandchild
    EXPECT_FALSE(root->RemoveChild(deep));
    EXPECT_FALSE(root->RemoveChild(nullptr));

    // The new node lands directly before the device, between 12 and 13. Inserting the same source
    // again below makes a second, separate node, so id 50 appears twice in the walk.
    CTreeNode* added = one->InsertBefore(one->FindChildByType(TREE_NODE_DEVICE), &extra);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, &extra);  // a clone is attached
    CTreeNode* first = root->InsertBefore(one, &extra);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(root->GetFirstChild(), first);
    EXPECT_EQ(VisitOrder(*root), (std::vector<int>{50, 1, 11, 111, 12, 50, 13, 2}));

    EXPECT_TRUE(one->RemoveChild(one->GetFirstChild()));  // 11 with 111 below it
    EXPECT_TRUE(root->RemoveChild(first));
    EXPECT_EQ(VisitOrder(*root), (std::vector<int>{1, 12, 50, 13, 2}));
    // Removing the last child and then appending shows that the end of the child list was moved
    // back to node 1.
    EXPECT_TRUE(root->RemoveChild(root->FindById(2)));  // the last child
    CRegionNode tail("tail", 3);
    root->AppendChild(&tail);
    EXPECT_EQ(VisitOrder(*root), (std::vector<int>{1, 12, 50, 13, 3}));

    // An emptied node stays usable and accepts new children.
    root->DeleteChildren();
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    EXPECT_EQ(root->AppendChild(&tail)->GetParent(), root.get());
    EXPECT_EQ(VisitOrder(*root), (std::vector<int>{3}));
}

TEST(TreeNode, CloneCopiesFieldsButNeitherLinksNorSession) {
    CTreeNode root(0);
    CDeviceNode device("front door", 7);
    device.SetAddress(6036, "192.168.1.20");
    device.SetLogin("admin", "secret");
    device.SetChannelCount(4);
    device.SetDeviceType(1);
    device.SetSdkHandle(42);
    DeviceSession session;
    // Set before attaching, so the clone is made from a device that has a session and the null
    // check below means something.
    device.SetSession(&session);
    CTreeNode* attached = root.AppendChild(&device);
    // The session is declared after the device and so destroyed first; clearing the pointer keeps
    // the device from holding a dead one.
    device.SetSession(nullptr);

    ASSERT_NE(attached, nullptr);
    CDeviceNode* copy = attached->AsDevice();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSession(), nullptr);
    EXPECT_EQ(copy->GetParent(), &root);
    EXPECT_STREQ(copy->GetName(), "front door");
    std::uint16_t port = 0;
    char host[kRegistryTextBytes], user[kRegistryTextBytes], password[kRegistryTextBytes];
    copy->GetAddress(port, host);
    copy->GetLogin(user, password);
    EXPECT_EQ(port, 6036);
    EXPECT_STREQ(host, "192.168.1.20");
    EXPECT_STREQ(user, "admin");
    EXPECT_STREQ(password, "secret");
    EXPECT_EQ(copy->GetChannelCount(), 4);
    EXPECT_EQ(copy->GetDeviceType(), 1);
    EXPECT_EQ(copy->GetSdkHandle(), 42);

    // The caller owns what Clone returns. The root has a child by now, so an empty clone proves
    // children are left behind.
    std::unique_ptr<CTreeNode> rootClone(root.Clone());
    EXPECT_EQ(rootClone->GetFirstChild(), nullptr);

    CRegionNode region("hall", 5);
    EXPECT_EQ(root.GetType(), TREE_NODE_ROOT);
    EXPECT_EQ(region.GetType(), TREE_NODE_REGION);
    EXPECT_EQ(device.GetType(), TREE_NODE_DEVICE);
    // The As functions double as type checks, giving null when the node is of another kind.
    EXPECT_EQ(root.AsRegion(), nullptr);
    EXPECT_EQ(root.AsDevice(), nullptr);
    EXPECT_EQ(region.AsRegion(), &region);
    EXPECT_EQ(region.AsDevice(), nullptr);
    EXPECT_EQ(device.AsRegion(), nullptr);
    CDeviceNode fresh("new", 8);
    EXPECT_EQ(fresh.GetDeviceType(), 0);
    EXPECT_EQ(fresh.GetSdkHandle(), 0);
}

TEST(TreeNode, TextsAreCutTo63BytesWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::string stored;
    };
    const std::string chinese = "\xE5\x8C\xBA";  // one three-byte character
    std::string twentyOne;
    for (int i = 0; i < 21; ++i) {
        twentyOne += chinese;
    }
    // A plain cut at 63 bytes is right when it falls between characters, as with 22 characters of
    // three bytes each. With a leading "a" it would keep two bytes of the last character, so that
    // whole character goes: 1 + 20 * 3 = 61.
    const Case cases[] = {
        {std::string(63, 'a'), std::string(63, 'a')},
        {std::string(70, 'b'), std::string(63, 'b')},
        {twentyOne + chinese, twentyOne},                  // 66 bytes -> 63
        {"a" + twentyOne, "a" + twentyOne.substr(0, 60)},  // 64 bytes -> 61
        {"", ""},
    };
    // Names and host texts are held to the same limit, so each case runs through both.
    for (const Case& c : cases) {
        CRegionNode region(c.text.c_str(), 1);
        EXPECT_EQ(region.GetName(), c.stored) << c.text.size();
        CDeviceNode device("d", 2);
        device.SetAddress(1, c.text.c_str());
        EXPECT_EQ(device.GetHost(), c.stored);
    }
    // A null name is accepted and reads back as empty text.
    CRegionNode unnamed(nullptr, 3);
    EXPECT_STREQ(unnamed.GetName(), "");
}

// Each node is the only child of the one before, so depth equals the node count and a recursive
// walk, search or destructor would need 200000 nested calls.
TEST(TreeNode, DeepTreeIsWalkedAndFreedWithoutRecursion) {
    constexpr int kDepth = 200000;
    auto root = std::make_unique<CTreeNode>(0);
    CTreeNode* node = root.get();
    for (int id = 1; id <= kDepth; ++id) {
        CRegionNode child("r", id);
        node = node->AppendChild(&child);
    }
    // The search has to go all the way down and return the very node appended last.
    EXPECT_EQ(root->FindById(kDepth), node);
    int visited = 0;
    root->VisitChildren([&visited](CTreeNode*) { ++visited; });
    // Exactly kDepth, not one more, since the root itself is not visited.
    EXPECT_EQ(visited, kDepth);
    root.reset();  // would overflow the stack if destruction recursed
}

}  // namespace
