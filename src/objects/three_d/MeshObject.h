// The 3D object family: textured meshes that move over the picture in node trees.
//
// DS_3D_Obj_Ctrl is the document side (instance count, size, a texture and a mesh link
// on top of DS_ViewObjCtrl's rectangle, speed and clock); a concrete class builds the
// mesh parts, one node tree per instance, and assigns the trees' nodes to the parts.
// DS_3DObjArray is the run-time side: it owns the clone, the trees and the parts,
// advances the clone's clock, updates every tree through its animators and draws
// each part once per node through the render context's DrawMeshNodes.
//
// Trees (InstanceTree): a root frame and its direct children, each frame owning its
// animator; a tree owns its frames, the parts' node lists only point into them. A
// concrete class's AssignNodes empties its parts' lists first, so no list keeps a node
// of a tree that is gone.
//
// Caps: at most kMaxInstanceTrees trees are built, whatever the stored count says
// (kept as stored); instances beyond the cap make no random draws.
//
// Stored form "DS_3D_Obj_Ctrl" v1 (WriteFields / ReadFields), after the concrete
// class's own part: uint32 instance count, uint32 size (both stored directly), the
// texture link (registered for saving first), the mesh link, the "DS_ViewObjCtrl"
// part. Name and version are read and ignored.
//
// Index: [mesh part] [instance tree] [controller] [run-time object]
#pragma once

#include "common/ShowBudget.h"
#include "document/FileLink.h"
#include "objects/sprites/SpriteController.h"
#include "params/ParamBinding.h"
#include "render/Frame.h"
#include "render/Mesh.h"
#include "resources/MeshRecord.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Trees built at most, whatever a document's count says.
inline constexpr uint32_t kMaxInstanceTrees = 1024;

// `record`'s buffers (references held, the previous ones released), vertex count,
// face count as the triangle count, bounding sphere into the frame's first four floats
// (radius, centre x, y, z), triangle list. An empty record leaves no buffers, counts 0.
void CopyMeshRecord(const MeshRecord& record, TexturedMesh& mesh);

// [matrices] -----------------------------------------------------------------
// The animators' D3DX row-vector matrices, angles in degrees (converted with
// pi = 3.1415927); A * B applies A first.
inline float DegreesToRadians(float degrees) { return degrees * 2.0f * 3.1415927f / 360.0f; }
inline D3DXMATRIX RotationXDegrees(float degrees)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationX(&m, DegreesToRadians(degrees));
}
inline D3DXMATRIX RotationYDegrees(float degrees)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationY(&m, DegreesToRadians(degrees));
}
inline D3DXMATRIX RotationZDegrees(float degrees)
{
    D3DXMATRIX m;
    return *D3DXMatrixRotationZ(&m, DegreesToRadians(degrees));
}
inline D3DXMATRIX ScalingMatrix(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixScaling(&m, x, y, z);
}
inline D3DXMATRIX TranslationMatrix(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// [mesh part] ----------------------------------------------------------------
// One mesh drawn once per frame for each of its nodes. The nodes belong to trees.
struct MeshPart {
    // The current resource manager's mesh of `link` into the mesh (nothing without a
    // manager). Answers true.
    bool LoadMesh(const DS_MeshFile& link);
    // The current frame of `image`'s set becomes the texture (none for a set without
    // frames: the part draws untextured), then LoadMesh(`link`).
    void Bind(const DS_ImageFileLink& image, const DS_MeshFile& link);

    TexturedMesh mesh;            // drawFlag 1: translucent
    std::vector<DS_Frame*> nodes;  // not owned
};

// [instance tree] --------------------------------------------------------------
// A root frame and its children; children are destroyed before the root.
class InstanceTree {
public:
    InstanceTree(std::unique_ptr<DS_AnimationBase> rootAnimator, const D3DXMATRIX& rootLocal);
    ~InstanceTree();
    InstanceTree(const InstanceTree&) = delete;
    InstanceTree& operator=(const InstanceTree&) = delete;

    // A new child frame, appended to the root's children.
    DS_Frame& AddChild(std::unique_ptr<DS_AnimationBase> animator, const D3DXMATRIX& local);
    DS_Frame& Root() { return *root_; }
    const std::vector<std::unique_ptr<DS_Frame>>& Children() const { return children_; }

private:
    std::unique_ptr<DS_Frame> root_;
    std::vector<std::unique_ptr<DS_Frame>> children_;
};

using InstanceList = std::deque<std::unique_ptr<InstanceTree>>;

// Both parts' lists emptied, then each tree's children to part 1 and its root to part 0
// (the butterfly's and the clock's assignment). Parts beyond the vector are not touched.
void AssignRootsAndChildren(const InstanceList& instances, std::vector<MeshPart>& parts);

// [controller] ---------------------------------------------------------------
class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
public:
    // Instance count 1, size 50, empty links, speed 50.
    DS_3D_Obj_Ctrl();
    DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other);

    // A DS_3DObjArray around Clone().
    DS_ABObj* CreateObject() override;

    // Fills `parts` (resized by the class) with meshes and textures.
    virtual void BuildMeshParts(std::vector<MeshPart>& parts) = 0;
    // Points the parts' node lists at the trees' frames; nothing here.
    virtual void AssignNodes(const InstanceList& instances, std::vector<MeshPart>& parts);
    // A new instance tree, owned by the caller.
    virtual std::unique_ptr<InstanceTree> BuildNodeTree() = 0;
    // 0 here (butterflies 0, the clock 1); nothing in playback asks.
    virtual int QueryMode() const { return 0; }
    virtual std::unique_ptr<DS_3D_Obj_Ctrl> Clone() const = 0;

    // The part with its header (see above).
    void WriteFields(DS_IOF_Virtual& archive) const;
    void ReadFields(DS_IOF_Virtual& archive);

    MediaParamT<unsigned int> instanceCount;
    MediaParamT<unsigned int> size;
    DS_ImageFileLink texture;
    DS_MeshFile mesh;
};

// [run-time object] ------------------------------------------------------------
class DS_3DObjArray final : public DS_ABObj {
public:
    // Takes the clone: its parts are built and its instance count bound (trees built at once).
    explicit DS_3DObjArray(std::unique_ptr<DS_3D_Obj_Ctrl> clone);
    // Trees first, then the binding, the parts, and the clone last.
    ~DS_3DObjArray() override;

    void Render(DS_2D_Light* context) override;
    void Notify(int) override {}
    void RecomputeLayout() override {}
    bool HitTest(int x, int y) override;
    // The controller's clock to object time t, then every tree in list order.
    void Update(double objectTime) override;

    // Grows the list at the back or deletes trees at the front until it holds
    // min(n, kMaxInstanceTrees) trees, or as many as the show's budget leaves room
    // for, then re-assigns the nodes.
    void SetInstanceCount(unsigned int n);

    DS_3D_Obj_Ctrl& Controller() const { return controller_; }
    const InstanceList& Instances() const { return instances_; }
    const std::vector<MeshPart>& Parts() const { return parts_; }

private:
    DS_3D_Obj_Ctrl& controller_;
    std::vector<MeshPart> parts_;
    ParamBindingList bindings_;
    // A tree is its root and a few child frames: what one costs the show's budget.
    BudgetShare treeShare_{sizeof(InstanceTree) + 4 * sizeof(DS_Frame)};
    InstanceList instances_;
};
