/*
 * Flies one butterfly per instance tree and stores the object that owns it. Each body frame turns
 * the motion state into a world matrix, passes a flap matrix to both wing animators, moves, and
 * only then advances its values and picks new targets, so a choice made in one frame shows in the
 * next. Heading, roll, vertical speed and forward speed share one approach rule, and both the
 * steering at the rectangle's sides and the random decisions act only by retargeting them.
 */
#include "objects/three_d/Butterfly.h"

#include "document/ClassRegistry.h"
#include "params/ParamArchive.h"
#include "params/SceneRandom.h"

#include <cmath>

namespace {

// [defaults]
constexpr int32_t kBodyTextureId = 6;
constexpr int32_t kBodyMeshId = 68;
constexpr int32_t kWingMeshId = 69;
constexpr unsigned int kDefaultSize = 100;
constexpr unsigned int kDefaultReserved = 50;
constexpr int32_t kWrittenVersion = 2;
const wchar_t* const kModule = L"common_res.dll";

// Flight.
constexpr float kBodyTiltDegrees = 10.0f;
constexpr float kBeatPerStep = 7.0f;  // wing speed is per unit of frame step x 7
// Multiplied by the beat factor 7, the wings rise at 700 degrees per second and fall at 1120, so a
// full sweep from -55 to 55 takes about 0.16 s up and 0.10 s down.
constexpr float kRisingWingSpeed = 100.0f;
constexpr float kFallingWingSpeed = -160.0f;
constexpr float kBankAngle = 25.0f;
constexpr float kTurnSlack = 5.0f;
constexpr double kDecisionInterval = 0.25;
constexpr float kTurnRate = 350.0f;
constexpr float kReturnSpeed = 300.0f;
constexpr float kClimbSpeed = -190.0f;
constexpr float kSinkSpeed = 100.0f;

}  // namespace

LUMEN_REGISTER_OBJECT(DS_ButterflyConstructor, L"DS_ButterflyConstructor");

// [approach] -----------------------------------------------------------------
void ApproachValue::Advance(float dt)
{
    // The overshoot clamps below make current land exactly on target, which the exact comparisons
    // in Orientation and Decide depend on. From 0 towards 25 at rate 50, a dt of 0.6 gives 30 and
    // is cut back to 25.
    if (current == target) return;
    current += dt * rate;
    if (rate > 0.0f && target < current) current = target;
    if (rate < 0.0f && target > current) current = target;
}

void ApproachValue::Retarget(float newTarget, float newRate)
{
    if (newRate != 0.0f) rate = newRate;
    target = newTarget;
    // Advance clamps according to the sign of the rate, so the sign is rebuilt here whatever the
    // caller passed. At 10 with rate 50, a new target of -25 gives -50.
    rate = target > current ? std::fabs(rate) : -std::fabs(rate);
}

// [wing] ---------------------------------------------------------------------
AC_ButterflyWing::AC_ButterflyWing() { D3DXMatrixIdentity(&wingMatrix); }

void AC_ButterflyWing::Animate(DS_Frame& frame)
{
    frame.world = frame.local * wingMatrix;
    frame.cullFlag = sideFlag;
}

// [butterfly] ----------------------------------------------------------------
AC_Butterfly::AC_Butterfly(DS_ButterflyConstructor& owner, AC_ButterflyWing& wing1, AC_ButterflyWing& wing2)
    : owner_(owner), wing1_(wing1), wing2_(wing2)
{
    position = owner.RandomPoint();
    const float h = RandomRange(0.0f, 360.0f);
    // Current and target start equal, so a new butterfly flies straight until it is steered or a
    // decision turns it.
    heading = {h, h, kTurnRate};
    tilt_ = RotationXDegrees(kBodyTiltDegrees);
    // Negating x lets one wing angle drive both wings symmetrically.
    mirror_ = ScalingMatrix(-1.0f, 1.0f, 1.0f);
    bindings_.SetTarget(this, false);
    bindings_.Bind(owner.size, &AC_Butterfly::OnSizeChanged);
}

AC_Butterfly::~AC_Butterfly() = default;

void AC_Butterfly::OnSizeChanged(unsigned int size)
{
    // The setting is a percentage: 100 keeps the model's size and 50 halves it.
    const float s = static_cast<float>(size) / 100.0f;
    sizeScale_ = ScalingMatrix(s, s, s);
}

void AC_Butterfly::Animate(DS_Frame& frame)
{
    const float step = owner_.FrameStep();
    D3DXMATRIX m = Orientation(frame.local);
    BeatWings(step);
    // The body bobs against the beat: an angle of 45 shifts it by -3 and -55 by about +3.67. The
    // factor stands on the left, so the shift happens in the model's own axes before roll, tilt
    // and heading.
    m = TranslationMatrix(0.0f, wingAngle * -3.0f / 45.0f, 0.0f) * m;
    Move(step, m);
    AdvanceMotion(step);
    Steer();
    Decide();
    frame.world = sizeScale_ * m;
}

D3DXMATRIX AC_Butterfly::Orientation(const D3DXMATRIX& local)
{
    D3DXMATRIX m = RotationYDegrees(heading.current) * local;
    // A heading still more than 5 degrees from its target banks the body 25 degrees into the turn.
    // Inside that slack no new bank is set, and a roll under way runs to its end first.
    const float d = heading.current - heading.target;
    if (d < -kTurnSlack)
        roll.Retarget(kBankAngle, 0.0f);
    else if (d > kTurnSlack)
        roll.Retarget(-kBankAngle, 0.0f);
    // Slow flight pitches the body: 15 degrees at speed 0, 7.5 at 50, 18.75 at -25. The pitch
    // reaches zero at 100, so there is no jump at the threshold.
    if (forwardSpeed.current < 100.0f) m = RotationXDegrees((1.0f - forwardSpeed.current / 100.0f) * 15.0f) * m;
    m = tilt_ * m;
    m = RotationZDegrees(roll.current) * m;
    // A finished bank heads back to level. During a long turn the test above renews the 25 degrees
    // on the next frame, so the roll hovers close to it.
    if (roll.current == roll.target) roll.Retarget(0.0f, 0.0f);
    return m;
}

void AC_Butterfly::BeatWings(float step)
{
    wingAngle += step * kBeatPerStep * wingSpeed;
    // The limits reverse the speed but do not clamp the angle, so a long step may overshoot them.
    if (wingAngle > upperLimit) wingSpeed = kFallingWingSpeed;
    if (wingAngle < lowerLimit) wingSpeed = kRisingWingSpeed;
    wing1_.wingMatrix = RotationZDegrees(wingAngle);
    wing2_.wingMatrix = RotationZDegrees(wingAngle) * mirror_;
    wing1_.sideFlag = wingAngle > 0.0f ? 1 : 0;
    wing2_.sideFlag = wingAngle < 0.0f ? 1 : 0;
}

void AC_Butterfly::Move(float step, D3DXMATRIX& matrix)
{
    const D3DXVECTOR3 forward(forwardSpeed.current, 0.0f, 0.0f);
    const D3DXMATRIX turn = RotationYDegrees(heading.current);
    D3DXVECTOR3 velocity;
    D3DXVec3TransformCoord(&velocity, &forward, &turn);
    velocity.y = vertical.current;
    position += velocity * step;
    // Turning the forward vector about y also gives it a z part, which is dropped. Heading thus
    // acts through its cosine: speed 100 at heading 60 moves 50 sideways per second.
    position.z = 0.0f;
    matrix = matrix * TranslationMatrix(position.x, position.y, position.z);
}

void AC_Butterfly::AdvanceMotion(float step)
{
    vertical.Advance(step);
    roll.Advance(step);
    heading.Advance(step);
    forwardSpeed.Advance(step);
}

void AC_Butterfly::Steer()
{
    // The vertical and sideways tests are separate, so a corner corrects both. They repeat on each
    // frame spent outside, overriding an earlier decision that led away.
    if (position.y < owner_.GetTopPixel()) {
        wantedState = 1;
        vertical.Retarget(kSinkSpeed, 0.0f);
    } else if (position.y > owner_.GetBottomPixel()) {
        wantedState = 0;
        vertical.Retarget(kClimbSpeed, 0.0f);
    }
    if (position.x < owner_.GetLeftPixel()) {
        heading.Retarget(0.0f, kTurnRate);
        forwardSpeed.Retarget(kReturnSpeed, 0.0f);
    } else if (position.x > owner_.GetRightPixel()) {
        // Headings are not wrapped, so the turn covers the plain numeric distance: from 180 to
        // -180 is a full circle, about one second at rate 350.
        heading.Retarget(-180.0f, kTurnRate);
        forwardSpeed.Retarget(kReturnSpeed, 0.0f);
    }
}

void AC_Butterfly::Decide()
{
    if (glideState != wantedState) {
        if (wantedState == 1) {
            upperLimit = 0.0f;
            // The glide waits until the wings are below -27.5, then slows them a hundredfold. At
            // -1.6 they need about 2.5 s to reach -55, after which BeatWings flaps between -55 and
            // 0.
            if (wingAngle < 0.5f * lowerLimit) {
                glideState = 1;
                wingSpeed = -std::fabs(wingSpeed) / 100.0f;
            }
        } else {
            glideState = 0;
            upperLimit = -lowerLimit;
            // Forward speed raises the upper end of the draw: 50 allows up to about -33, 300 up to
            // 50.
            wingSpeed = forwardSpeed.current > 20.0f ? RandomRange(kFallingWingSpeed, forwardSpeed.current / 3.0f - 50.0f)
                                                     : 160.0f;
        }
        return;
    }
    const double clock = owner_.Clock();
    // A restart sets the owner's clock back to 0 while the animator lives on: without
    // this, every later showing would wait for the clock to pass the last showing's
    // decision time, and the flight would make no decision at all.
    if (clock < lastDecision) lastDecision = 0.0;
    if (clock - lastDecision <= kDecisionInterval) return;
    const int decision = SceneRandom::Next() % 5;
    lastDecision = clock;
    switch (decision) {
    case 0:
        wantedState = 0;
        vertical.Retarget(RandomRange(kClimbSpeed, 0.0f), 0.0f);
        break;
    case 1:
        wantedState = 1;
        vertical.Retarget(RandomRange(100.0f, 150.0f), 0.0f);
        break;
    case 2:
        wantedState = 0;
        forwardSpeed.Retarget(RandomRange(-25.0f, 300.0f), 0.0f);
        break;
    // Results 3 and 4 share this branch. A turn starts only from a settled heading, towards about
    // 0 (right) or about 180 (left).
    default:
        if (glideState == 0 && heading.current == heading.target) {
            const bool odd = SceneRandom::Next() % 2 != 0;
            const float rate = RandomRange(50.0f, 350.0f);
            const float target = odd ? RandomRange(-25.0f, 25.0f) : RandomRange(155.0f, 205.0f);
            heading.Retarget(target, rate);
        }
        break;
    }
}

// [constructor] --------------------------------------------------------------
DS_ButterflyConstructor::DS_ButterflyConstructor()
    : bodyTexture(DS_FileLink3(kBodyTextureId, kModule)), bodyMesh(kBodyMeshId, kModule)
{
    mesh = DS_MeshFile(kWingMeshId, kModule);
    size.value = kDefaultSize;
    flag = true;
    reserved1.SetValue(kDefaultReserved, nullptr);
    reserved2.SetValue(kDefaultReserved, nullptr);
}

DS_ButterflyConstructor::DS_ButterflyConstructor(const DS_ButterflyConstructor& other)
    : DS_3D_Obj_Ctrl(other),
      bodyTexture(other.bodyTexture),
      bodyMesh(other.bodyMesh),
      reserved1(other.reserved1),
      reserved2(other.reserved2),
      wingScale(other.wingScale)
{
}

void DS_ButterflyConstructor::Write(DS_IOF_Virtual& archive) const
{
    archive.WriteString(L"DS_ButterflyConstructor");
    archive.WriteInt(kWrittenVersion);
    WriteImageLink(archive, bodyTexture);
    bodyMesh.Write(archive);
    WriteParam(archive, reserved1);
    WriteParam(archive, reserved2);
    archive.WriteFloat(wingScale);
    WriteFields(archive);
}

void DS_ButterflyConstructor::ReadFields(DS_IOF_Virtual& archive, int32_t version)
{
    bodyTexture.Read(archive);
    bodyMesh.Read(archive);
    ReadParamChanged(archive, reserved1);
    ReadParamChanged(archive, reserved2);
    // Compared as unsigned, a negative version counts as a large one and the scale is read.
    if (static_cast<uint32_t>(version) > 1) archive.ReadFloat(wingScale);
    DS_3D_Obj_Ctrl::ReadFields(archive);
}

void DS_ButterflyConstructor::BuildMeshParts(std::vector<MeshPart>& parts)
{
    parts.resize(2);
    parts[0].Bind(bodyTexture, bodyMesh);
    parts[1].Bind(texture, mesh);
    parts[1].mesh.drawFlag = 1;
}

void DS_ButterflyConstructor::AssignNodes(const InstanceList& instances, std::vector<MeshPart>& parts)
{
    AssignRootsAndChildren(instances, parts);
}

std::unique_ptr<InstanceTree> DS_ButterflyConstructor::BuildNodeTree()
{
    // The wings are built first because the body keeps references to them. Moving the pointers
    // into the tree leaves the wing objects where they are, so those references stay valid.
    auto wing1 = std::make_unique<AC_ButterflyWing>();
    auto wing2 = std::make_unique<AC_ButterflyWing>();
    auto body = std::make_unique<AC_Butterfly>(*this, *wing1, *wing2);
    auto tree = std::make_unique<InstanceTree>(std::move(body), ScalingMatrix(0.5f, 0.5f, 0.5f) * RotationYDegrees(90.0f));
    const D3DXMATRIX wingLocal = ScalingMatrix(wingScale, wingScale, wingScale);
    tree->AddChild(std::move(wing1), wingLocal);
    tree->AddChild(std::move(wing2), wingLocal);
    return tree;
}

std::unique_ptr<DS_3D_Obj_Ctrl> DS_ButterflyConstructor::Clone() const
{
    return std::make_unique<DS_ButterflyConstructor>(*this);
}
