/*
 * Builds, advances and draws groups of textured meshes held in small frame trees. The run-time
 * object takes over a cloned controller, has it build the mesh parts, then binds the instance
 * count, whose setter asks the controller for trees and has it hand their frames to the parts. An
 * update moves the controller's clock first and then recomputes the trees; drawing only reads the
 * node lists. Those lists hold bare pointers into the trees, so a change to the set of trees has
 * to be followed by a new assignment.
 */
#include "objects/three_d/MeshObject.h"

#include "params/ParamArchive.h"
#include "render/Light2D.h"
#include "resources/DocResManager.h"

#include <algorithm>

namespace {

// [defaults]
constexpr unsigned int kDefaultInstanceCount = 1;
constexpr unsigned int kDefaultSize = 50;
constexpr unsigned int kDefaultSpeed = 50;
constexpr int32_t kWrittenVersion = 1;

}  // namespace

void CopyMeshRecord(const MeshRecord& record, TexturedMesh& mesh)
{
    mesh.vertexBuffer = record.vertexBuffer;
    mesh.indexBuffer = record.indexBuffer;
    mesh.vertexCount = record.vertexCount;
    mesh.triangleCount = record.faceCount;
    mesh.bounds[0] = record.radius;
    mesh.bounds[1] = record.centreX;
    mesh.bounds[2] = record.centreY;
    mesh.bounds[3] = record.centreZ;
    mesh.primitiveType = D3DPT_TRIANGLELIST;
}

// [mesh part] ----------------------------------------------------------------
bool MeshPart::LoadMesh(const DS_MeshFile& link)
{
    if (g_docResManager) CopyMeshRecord(g_docResManager->GetMesh(link, kMeshVertexSize), mesh);
    return true;
}

void MeshPart::Bind(const DS_ImageFileLink& image, const DS_MeshFile& link)
{
    if (g_docResManager) {
        IDirect3DTexture9* frame = g_docResManager->GetImageSet(image).CurrentFrame();
        if (frame != mesh.texture.Get()) mesh.texture.Share(frame);
    }
    LoadMesh(link);
}

// [instance tree] --------------------------------------------------------------
InstanceTree::InstanceTree(std::unique_ptr<DS_AnimationBase> rootAnimator, const D3DXMATRIX& rootLocal)
    : root_(std::make_unique<DS_Frame>())
{
    root_->local = rootLocal;
    root_->SetController(std::move(rootAnimator));
}

InstanceTree::~InstanceTree()
{
    // The root's list only points at frames that children_ owns, so it is emptied before they are
    // destroyed.
    root_->children.clear();
    children_.clear();
    root_.reset();
}

DS_Frame& InstanceTree::AddChild(std::unique_ptr<DS_AnimationBase> animator, const D3DXMATRIX& local)
{
    // Frames are allocated one by one, so the pointers in the root's list and the returned
    // reference stay valid when children_ grows.
    children_.push_back(std::make_unique<DS_Frame>());
    DS_Frame& child = *children_.back();
    child.local = local;
    child.SetController(std::move(animator));
    root_->children.push_back(&child);
    return child;
}

void AssignRootsAndChildren(const InstanceList& instances, std::vector<MeshPart>& parts)
{
    for (MeshPart& part : parts) part.nodes.clear();
    // With fewer than two parts the lists stay empty. Otherwise three trees of two children each
    // give part 1 six nodes and part 0 three.
    if (parts.size() < 2) return;
    for (const auto& tree : instances) {
        for (const auto& child : tree->Children()) parts[1].nodes.push_back(child.get());
        parts[0].nodes.push_back(&tree->Root());
    }
}

// [controller] ---------------------------------------------------------------
DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl() : instanceCount(kDefaultInstanceCount), size(kDefaultSize)
{
    speed.value = kDefaultSpeed;
}

// Members are copied by name: a field added to the class has to be added here too, or copies get
// its default.
DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other)
    : DS_ViewObjCtrl(other),
      instanceCount(other.instanceCount),
      size(other.size),
      texture(other.texture),
      mesh(other.mesh)
{
}

DS_ABObj* DS_3D_Obj_Ctrl::CreateObject() { return new DS_3DObjArray(Clone()); }

void DS_3D_Obj_Ctrl::AssignNodes(const InstanceList&, std::vector<MeshPart>&) {}

void DS_3D_Obj_Ctrl::WriteFields(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_3D_Obj_Ctrl");
    archive.WriteInt(kWrittenVersion);
    WriteParam(archive, instanceCount);
    WriteParam(archive, size);
    WriteImageLink(archive, texture);
    mesh.Write(archive);
    DS_ViewObjCtrl::WriteFields(archive);
}

// Reads in the order WriteFields writes; a field moved in one has to move in the other.
void DS_3D_Obj_Ctrl::ReadFields(DS_IOF_Virtual& archive)
{
    ds_string className;
    int32_t version = 0;
    archive.ReadString(className);
    archive.ReadInt(version);
    ReadParamDirect(archive, instanceCount);
    ReadParamDirect(archive, size);
    texture.Read(archive);
    mesh.Read(archive);
    DS_ViewObjCtrl::ReadFields(archive);
}

// [run-time object] ------------------------------------------------------------
DS_3DObjArray::DS_3DObjArray(std::unique_ptr<DS_3D_Obj_Ctrl> clone)
    : DS_ABObj(std::move(clone)), controller_(static_cast<DS_3D_Obj_Ctrl&>(*constructor_))
{
    // The parts come first because binding the count runs SetInstanceCount at once, and that
    // assigns nodes to them.
    controller_.BuildMeshParts(parts_);
    bindings_.SetTarget(this, false);
    bindings_.Bind(controller_.instanceCount, &DS_3DObjArray::SetInstanceCount);
}

DS_3DObjArray::~DS_3DObjArray()
{
    for (MeshPart& part : parts_) part.nodes.clear();
    instances_.clear();
}

void DS_3DObjArray::SetInstanceCount(unsigned int n)
{
    // A count of 2000 is cut to 1024 before the budget is asked. Shrinking from 5 to 3 drops the
    // two oldest trees; growing back builds two new ones.
    const size_t wanted = treeShare_.HoldUpTo(controller_.budget, std::min<size_t>(n, kMaxInstanceTrees));
    while (instances_.size() < wanted) instances_.push_back(controller_.BuildNodeTree());
    while (instances_.size() > wanted) instances_.pop_front();
    // Runs even when the count is unchanged; after a shrink the lists point at destroyed frames
    // until this call.
    controller_.AssignNodes(instances_, parts_);
}

void DS_3DObjArray::Update(double objectTime)
{
    controller_.AdvanceTime(objectTime);
    for (const auto& tree : instances_) tree->Root().UpdateWorld(nullptr);
}

void DS_3DObjArray::Render(DS_2D_Light* context)
{
    if (!context) return;
    for (const MeshPart& part : parts_) context->DrawMeshNodes(part.mesh, part.nodes);
}

bool DS_3DObjArray::HitTest(int x, int y)
{
    return controller_.HitTest(static_cast<float>(x), static_cast<float>(y));
}
