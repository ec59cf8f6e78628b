/*
 * Checks how a mesh is read from XML, written back and copied. Loading resolves the IDs in the
 * document to shared vertices, bones and textures, so most tests feed it missing, repeated or
 * circular references and look at the resolved objects, at the saved text, or at a computed pose.
 * The round trip compares two saved texts, and the copy test walks the copied object graph to see
 * that no pointer leads back to the source.
 */
#include "engine/anim/MeshFixtures.h"

#include "engine/anim/mesh/AnimatedMesh.h"

#include <gtest/gtest.h>

using namespace Engine::AnimatedMesh2D;
using MeshFixtures::Near;
using MeshFixtures::ReadMesh;
using MeshFixtures::Text;
using MeshFixtures::Written;

namespace
{
    // Posing with this leaves positions where bones and animations put them, so results can be
    // compared with bind positions directly.
    const Transform kMeshFileIdentity;

    // Gives one key as the text of a single KEY element, which makes omitted attributes visible in
    // a plain string comparison.
    std::wstring Saved(const AnimatedBoneKey& key)
    {
        Engine::XML::Node node(L"KEY");
        key.Save(node);
        return Text(node);
    }

    // The returned reference points into the mesh, which has to outlive it and keep the animation.
    // The name must be one that the mesh has, with a single track.
    const AnimatedBone& OnlyTrack(const AnimatedMesh& mesh, const std::wstring& animation)
    {
        const std::shared_ptr<Animation> found = mesh.GetAnimation(animation);
        EXPECT_TRUE(found);
        EXPECT_EQ(found->bones.size(), 1u);
        return *found->bones.begin()->second;
    }
}

TEST(AnimatedMeshFile, VerticesComeFromTheFirstSectionAndKeepTheirBindPositionsWithoutBones)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="3"/><VERTEX ID="2" POSITION="4 -5"/></VERTICES>
        <VERTICES><VERTEX ID="3" POSITION="9 9"/></VERTICES>)");

    ASSERT_EQ(mesh->GetVertices().size(), 2u);
    EXPECT_FALSE(mesh->GetVertexById(3)) << "a second VERTICES is ignored";
    EXPECT_TRUE(mesh->GetBones().empty());
    EXPECT_TRUE(Near(mesh->GetVertexById(1)->position, 3.0f, 3.0f)) << "a single number stands for both components";

    // The current positions are filled in by the pose, and with no bones at all it still has to
    // reach both vertices and give them their bind positions.
    mesh->ComputePose(kMeshFileIdentity, true, true);
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 1), 3.0f, 3.0f));
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 2), 4.0f, -5.0f));
}

// Vertex 77 and texture 5 don't exist. Loading clears such IDs instead of keeping them pending, so
// saving the mesh can't write a reference that points nowhere.
TEST(AnimatedMeshFile, FaceWithAMissingCornerStaysUnboundAndIsWrittenWithoutIt)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1"/><VERTEX ID="2"/></VERTICES>
        <FACES><FACE VERTEX_0="1" VERTEX_1="2" VERTEX_2="77" TEXTUR="5"/></FACES>)");

    ASSERT_EQ(mesh->GetFaces().size(), 1u);
    const Face& face = *mesh->GetFaces().front();
    EXPECT_FALSE(face.IsComplete());
    EXPECT_EQ(face.vertexIds[2], NoneID) << "resolved, even though nothing was found";
    const std::wstring text = Written(*mesh);
    // The UVs were not in the input either: they are the defaults (0, 0), (1, 0) and (0, 1), and
    // are written out in full.
    EXPECT_NE(text.find(L"VERTEX_0=\"1\" VERTEX_1=\"2\" UV_0=\"0 0\" UV_1=\"1 0\" UV_2=\"0 1\""), std::wstring::npos)
        << text;
    EXPECT_EQ(text.find(L"VERTEX_2"), std::wstring::npos) << text;
    EXPECT_EQ(text.find(L"TEXTUR=\"5\""), std::wstring::npos) << "a texture ID that no texture has is gone as well";
}

// Of the five entries two survive. The one without VERTEX and the one for vertex 99 refer to
// nothing, and the two for vertex 2 share one map key, where 0.75 overwrites 0.5.
TEST(AnimatedMeshFile, VertexWeightsDefaultToOneDropUnknownVerticesAndKeepTheLastOfARepeat)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1"/><VERTEX ID="2"/><VERTEX ID="3"/></VERTICES>
        <BONES><BONE ID="10">
          <VERTEXWEIGHT VERTEX="1"/>
          <VERTEXWEIGHT WEIGHT="0.25"/>
          <VERTEXWEIGHT VERTEX="2" WEIGHT="0.5"/>
          <VERTEXWEIGHT VERTEX="2" WEIGHT="0.75"/>
          <VERTEXWEIGHT VERTEX="99" WEIGHT="2"/>
        </BONE></BONES>)");

    const std::shared_ptr<Bone> bone = mesh->GetBoneById(10);
    ASSERT_TRUE(bone);
    // The IDs are just a stage of loading; once they are resolved, the weights are keyed by the
    // vertex objects themselves.
    EXPECT_TRUE(bone->weightIds.empty());
    ASSERT_EQ(bone->weights.size(), 2u);
    EXPECT_FLOAT_EQ(bone->weights.at(mesh->GetVertexById(1)), 1.0f);
    EXPECT_FLOAT_EQ(bone->weights.at(mesh->GetVertexById(2)), 0.75f);
}

TEST(AnimatedMeshFile, KeysReadCentresSortStablyByTimeAndWriteOnlyWhatDiffers)
{
    const auto mesh = ReadMesh(LR"(
        <BONES><BONE ID="1"/></BONES>
        <ANIMATIONS><ANIMATION NAME="a"><ANIMATED_BONE BONE="1">
          <KEY TIME="2"/>
          <KEY TIME="1" POSITION="1 0"/>
          <KEY TIME="0" CENTER="5 7"/>
          <KEY TIME="1" POSITION="2 0"/>
          <KEY TIME="3" CENTER="5 7" SCALE_CENTER="1 1"/>
        </ANIMATED_BONE></ANIMATION></ANIMATIONS>)");

    const AnimatedBone& track = OnlyTrack(*mesh, L"a");
    ASSERT_EQ(track.keys.size(), 5u);
    // The document gives the times as 2, 1, 0, 1, 3. The two keys at time 1 differ in position
    // alone, so their order after sorting shows whether the sort was stable.
    const float times[] = {0, 1, 1, 2, 3};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(track.keys[i]->time, times[i]) << i;
    EXPECT_FLOAT_EQ(track.keys[1]->transform.position[0], 1.0f) << "equal times keep their document order";
    EXPECT_FLOAT_EQ(track.keys[2]->transform.position[0], 2.0f);

    const Transform& centred = track.keys[0]->transform;
    EXPECT_TRUE(Near(centred.rotationCenter, 5.0f, 7.0f));
    EXPECT_TRUE(Near(centred.scaleCenter, 5.0f, 7.0f));
    EXPECT_TRUE(Near(track.keys[4]->transform.scaleCenter, 1.0f, 1.0f)) << "the specific centre wins over CENTER";

    // CENTER is shorthand for reading: it fills both centres and is saved as the two separate
    // attributes. Values equal to the defaults are left out, so the key at time 2 is saved with
    // nothing but its time.
    EXPECT_EQ(Saved(*track.keys[0]), L"<KEY TIME=\"0\" ROTATION_CENTER=\"5 7\" SCALE_CENTER=\"5 7\"/>");
    EXPECT_EQ(Saved(*track.keys[3]), L"<KEY TIME=\"2\"/>");
}

TEST(AnimatedMeshFile, LaterAnimationsAndTracksReplaceEarlierOnesOfTheSameName)
{
    const auto mesh = ReadMesh(LR"(
        <BONES><BONE ID="1"/></BONES>
        <ANIMATIONS>
          <ANIMATION NAME="a"><ANIMATED_BONE BONE="1"><KEY TIME="9"/></ANIMATED_BONE></ANIMATION>
          <ANIMATION NAME="a">
            <ANIMATED_BONE BONE="1"><KEY TIME="5"/></ANIMATED_BONE>
            <ANIMATED_BONE BONE="1"><KEY TIME="2"/></ANIMATED_BONE>
          </ANIMATION>
          <ANIMATION NAME="empty"><ANIMATED_BONE BONE="1"/></ANIMATION>
          <ANIMATION NAME="none"/>
          <ANIMATION NAME="lost"><ANIMATED_BONE BONE="66"><KEY TIME="4"/></ANIMATED_BONE></ANIMATION>
        </ANIMATIONS>)");

    // Four names remain from five elements, because the second "a" takes the place of the first.
    ASSERT_EQ(mesh->GetAnimations().size(), 4u);
    // The length is the time of the last key among the tracks that remain. The replaced keys at 9
    // and 5 must not count, or "a" would run on after its final key at 2.
    EXPECT_FLOAT_EQ(mesh->GetAnimation(L"a")->length, 2.0f);
    EXPECT_FLOAT_EQ(OnlyTrack(*mesh, L"a").keys.front()->time, 2.0f);
    EXPECT_FLOAT_EQ(mesh->GetAnimation(L"empty")->length, 0.0f);
    EXPECT_FLOAT_EQ(mesh->GetAnimation(L"none")->length, 0.0f);

    EXPECT_FLOAT_EQ(mesh->GetAnimation(L"lost")->length, 4.0f) << "a track without its bone still counts";
    // Bone 66 doesn't exist, so the track is saved without a BONE attribute, but its keys are
    // kept.
    Engine::XML::Node written(L"ANIMATION");
    mesh->GetAnimation(L"lost")->Save(written);
    EXPECT_EQ(
        Text(written),
        L"<ANIMATION NAME=\"lost\" USE_IDENTITY=\"0\">\n\t<ANIMATED_BONE>\n\t\t<KEY TIME=\"4\"/>\n\t</ANIMATED_BONE>\n</ANIMATION>");
}

TEST(AnimatedMeshFile, ReadIdsKeepLaterPartsFromTakingThem)
{
    const auto mesh = ReadMesh(L"<VERTICES><VERTEX ID=\"40\"/></VERTICES>");
    // The counter is shared by all parts in the process and other tests move it too, so the check
    // is for at least 41, one past the ID that was read, and not for an exact value.
    EXPECT_GE(AnimPartBaseClass::nextID.load(), 41u);
    EXPECT_GE(Bone().id, 41u);
}

// Bones 1, 3 and 2 form a loop through their parents, and bone 4 names itself. A pose that follows
// parents would go round forever, so loading has to drop one link of each loop.
TEST(AnimatedMeshFile, ParentCycleIsCutSoThePoseEnds)
{
    const auto mesh = ReadMesh(LR"(
        <VERTICES><VERTEX ID="1" POSITION="1 0"/></VERTICES>
        <BONES>
          <BONE ID="1" PARENT_BONE="3"><VERTEXWEIGHT VERTEX="1"/></BONE>
          <BONE ID="2" PARENT_BONE="1"/>
          <BONE ID="3" PARENT_BONE="2"/>
          <BONE ID="4" PARENT_BONE="4"/>
        </BONES>)");

    int roots = 0;
    // Which bone of the loop loses its parent is left open; counting the roots accepts any of the
    // three.
    for (const std::shared_ptr<Bone>& bone : mesh->GetBones())
        roots += bone->parent ? 0 : 1;
    EXPECT_EQ(roots, 2) << "one bone of the loop and the bone that is its own parent";
    EXPECT_FALSE(mesh->GetBoneById(4)->parent);
    mesh->ComputePose(kMeshFileIdentity, true, true);
    EXPECT_TRUE(Near(MeshFixtures::Current(*mesh, 1), 1.0f, 0.0f));
}

TEST(AnimatedMeshFile, ExampleMeshWritesTheSameDocumentAfterReadingItsOwnOutput)
{
    AnimatedMesh example(nullptr);
    Engine::XML::Node element = MeshFixtures::ExampleMeshElement();
    // This attribute is read but not saved, so the mesh read back from the saved text must have it
    // off again.
    element.AddAttribute(Engine::XML::Attribute(L"AUTO_UPDATE_ON_PLAY", L"1"));
    example.Load(element);
    EXPECT_TRUE(example.IsAutoUpdateOnPlay());
    EXPECT_EQ(example.GetVertices().size(), 20u);
    EXPECT_EQ(example.GetBones().size(), 3u);
    EXPECT_EQ(example.GetAnimations().size(), 3u);

    Engine::XML::Node first(L"ANIMATED_MESH");
    example.Save(first);
    const std::wstring firstText = Text(first);
    EXPECT_EQ(firstText.find(L"AUTO_UPDATE_ON_PLAY"), std::wstring::npos);
    EXPECT_NE(firstText.find(L"<BONE ID=\"101\" PARENT_BONE=\"100\" POSITION=\"50 70\">"), std::wstring::npos);

    AnimatedMesh reread(nullptr);
    reread.Load(first);
    EXPECT_FALSE(reread.IsAutoUpdateOnPlay());
    // The comparison is between the first saved text and the second, not with the example
    // document, since saving may expand shorthand or leave out defaults.
    EXPECT_EQ(Written(reread), firstText);
}

// The source is posed mid-animation before it is copied, so a shared vertex or bone would show up
// as a changed position once the copy is posed differently.
TEST(AnimatedMeshCopy, CopyRefersOnlyToItsOwnPartsAndPosesIndependently)
{
    AnimatedMesh source(nullptr);
    source.Load(MeshFixtures::ExampleMeshElement());
    ASSERT_TRUE(source.AddInstance(L"swing"));
    source.GetInstances().front()->time = 1.0f;
    source.ComputePose(kMeshFileIdentity, true, true);
    // Kept by value, because the vertex itself is what a faulty copy would overwrite.
    const cml::vector2f sourceTop = MeshFixtures::Current(source, 19);

    AnimatedMesh copy(source);
    // Running instances belong to the source and aren't copied; the saved texts still have to
    // match.
    EXPECT_TRUE(copy.GetInstances().empty());
    EXPECT_EQ(Written(copy), Written(source));
    for (const std::shared_ptr<Face>& face : copy.GetFaces())
    {
        for (const std::shared_ptr<Vertex>& corner : face->vertices)
            EXPECT_TRUE(copy.GetVertices().count(corner));
        EXPECT_TRUE(copy.GetTextures().count(face->texture));
    }
    for (const std::shared_ptr<Bone>& bone : copy.GetBones())
    {
        EXPECT_TRUE(!bone->parent || copy.GetBones().count(bone->parent));
        for (const auto& [vertex, weight] : bone->weights)
            EXPECT_TRUE(copy.GetVertices().count(vertex));
    }
    for (const auto& [name, animation] : copy.GetAnimations())
    {
        // Each track must already be bound to a bone of the copy, under the same bone that the
        // track itself points to.
        EXPECT_TRUE(animation->unresolved.empty());
        for (const auto& [bone, track] : animation->bones)
        {
            EXPECT_TRUE(copy.GetBones().count(bone)) << name.c_str();
            EXPECT_EQ(track->bone, bone);
        }
    }

    // Without animation vertex 19 returns to its bind position (60, 10) in the copy, while the
    // source keeps the swing's position.
    copy.ComputePose(kMeshFileIdentity, false, true);
    EXPECT_TRUE(Near(MeshFixtures::Current(copy, 19), 60.0f, 10.0f));
    EXPECT_TRUE(Near(MeshFixtures::Current(source, 19), sourceTop[0], sourceTop[1]))
        << "posing the copy moved the source";
}
