/*
 * Tests the recorder that stands in for GL by noting calls instead of drawing. Each primitive
 * keeps its corners as given and as moved by the matrix, along with the colour, line width and
 * name in force at the time. Calls that break GL's begin/end or matrix stack rules are collected
 * as errors, which callers read afterwards.
 */
#include "platform/gl/RecordingGlApi.h"

#include <gtest/gtest.h>

namespace {

using gl::RecPrimitive;
using gl::RecVertex;

TEST(RecordingGlApi, VerticesGoThroughTheModelViewMatrixWithTheirState)
{
    gl::RecordingGlApi rec;
    rec.color(1, 0, 0, 0.5f);
    rec.lineWidth(3);
    rec.loadName(7);
    rec.pushMatrix();
    // The last transform called acts on a vertex first. (10, 0, 1) is scaled to (20, 0, 1), turned
    // to (0, 20, 1) and moved to (100, 220, 6); (0, 10, 0) ends at (80, 200, 5).
    rec.translate(100, 200, 5);
    rec.rotate(90, 0, 0, 1);
    rec.scale(2, 2, 1);
    rec.begin(gl::Primitive::Lines);
    rec.vertex(10, 0, 1);
    rec.vertex(0, 10, 0);
    rec.end();
    rec.disk(1, 2, 20, 3);
    rec.popMatrix();
    // After the pop the matrix is the identity again, so these points keep their coordinates.
    rec.begin(gl::Primitive::Points);
    rec.vertex(1, 2, 3);
    rec.end();
    EXPECT_TRUE(rec.errors().isEmpty());
    ASSERT_EQ(rec.primitives().size(), 3u);

    const RecPrimitive &line = rec.primitives()[0];
    EXPECT_EQ(line.local, (std::vector<RecVertex>{{10, 0, 1}, {0, 10, 0}}));
    // Scaled, turned a quarter counter-clockwise, then moved: exactly.
    EXPECT_EQ(line.world, (std::vector<RecVertex>{{100, 220, 6}, {80, 200, 5}}));
    // The place where the local zero point lands under the matrix.
    EXPECT_EQ(line.origin, (RecVertex{100, 200, 5}));
    EXPECT_EQ(line.state.color, (std::array<float, 4>{1, 0, 0, 0.5f}));
    EXPECT_EQ(line.state.lineWidth, 3);
    EXPECT_TRUE(line.state.named);
    EXPECT_EQ(line.state.name, 7u);

    const RecPrimitive &disk = rec.primitives()[1];
    EXPECT_EQ(disk.kind, RecPrimitive::Disk);
    EXPECT_EQ(disk.origin, (RecVertex{100, 200, 5}));
    EXPECT_EQ(disk.outer, 2);
    EXPECT_EQ(disk.slices, 20);

    EXPECT_EQ(rec.primitives()[2].world, (std::vector<RecVertex>{{1, 2, 3}}));
    // Two line ends and one point; the disk is a primitive without vertex calls.
    EXPECT_EQ(rec.count(gl::RecCall::Vertex), 3);
    EXPECT_EQ(rec.matrixDepth(), 0);
}

TEST(RecordingGlApi, MisuseIsListed)
{
    const struct
    {
        const char *name;
        void (*misuse)(gl::RecordingGlApi &);
    } cases[] = {
        {"vertex outside", [](gl::RecordingGlApi &r) { r.vertex(0, 0, 0); }},
        {"end without begin", [](gl::RecordingGlApi &r) { r.end(); }},
        {"pop of an empty stack", [](gl::RecordingGlApi &r) { r.popMatrix(); }},
        {"nested begin",
         [](gl::RecordingGlApi &r) {
             r.begin(gl::Primitive::Lines);
             r.begin(gl::Primitive::Lines);
         }},
        {"name inside a primitive",
         [](gl::RecordingGlApi &r) {
             r.begin(gl::Primitive::Quads);
             r.loadName(1);
         }},
        {"line width inside a primitive",
         [](gl::RecordingGlApi &r) {
             r.begin(gl::Primitive::Quads);
             r.lineWidth(2);
         }},
    };
    for (const auto &c : cases) {
        // A fresh recorder for each case, so that one misuse gives exactly one error. The
        // primitives some cases leave open add none.
        gl::RecordingGlApi rec;
        c.misuse(rec);
        EXPECT_EQ(rec.errors().size(), 1) << c.name;
    }
    // Colours may change per vertex.
    gl::RecordingGlApi rec;
    rec.begin(gl::Primitive::Triangles);
    rec.color(0, 0, 0, 1);
    rec.end();
    EXPECT_TRUE(rec.errors().isEmpty());
}

} // namespace
