/*
 * Checks the equality, hashing and string form of value classes built on Kind. A few small Shape
 * classes supply the values: some without properties, one with a text, one with containers and a
 * nested value. A table of pairs goes through equal() in both directions, and pairs expected to be
 * equal must also agree in their hashes. The last test relies on both rules at once by using the
 * same classes as keys of an unordered set.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/values/kind.h"

namespace parvola::values {
namespace {

// A small family of kinds covering every kind of property.
class Shape : public Value {};

// This kind and the next have no properties, so what sets them apart is the kind alone.
class Empty final : public Kind<Empty, Shape, "Empty"> {};
class AlsoEmpty final : public Kind<AlsoEmpty, Shape, "AlsoEmpty"> {};

class Named final : public Kind<Named, Shape, "Named"> {
 public:
  explicit Named(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] auto props() const { return std::tie(name_); }

 private:
  std::string name_;
};

// Mixes an ordered sequence, two unordered containers and a nested value, so a row can vary one
// property while the others stay the same. The nested value may be null.
class Bag final : public Kind<Bag, Shape, "Bag"> {
 public:
  Bag(std::vector<int> seq, std::unordered_set<std::string> set, std::unordered_map<std::string, double> map,
      std::shared_ptr<const Shape> inner)
      : seq_(std::move(seq)), set_(std::move(set)), map_(std::move(map)), inner_(std::move(inner)) {}
  [[nodiscard]] auto props() const { return std::tie(seq_, set_, map_, inner_); }

 private:
  std::vector<int> seq_;
  std::unordered_set<std::string> set_;
  std::unordered_map<std::string, double> map_;
  std::shared_ptr<const Shape> inner_;
};

// Makes a new object each call, so a row with named() on both sides cannot pass by pointer
// identity.
std::shared_ptr<const Shape> named(std::string n) { return std::make_shared<Named>(std::move(n)); }

// The row on sets by content lists the same entries in another order and nests two separate
// named("in") objects, and must still be equal. In the row on sequences, {1, 2} and {2, 1} must
// not be.
TEST(Value, EqualityFollowsKindAndProperties) {
  struct Row {
    const char* what;
    std::shared_ptr<const Shape> a, b;
    bool equal;
  };
  auto empty = std::make_shared<Empty>();
  std::vector<std::string> big(1000, "x");
  const Row rows[] = {
      {"same object", empty, empty, true},
      {"same kind, no properties", empty, std::make_shared<Empty>(), true},
      {"other kind, both property lists empty", empty, std::make_shared<AlsoEmpty>(), false},
      {"same text", named(""), named(""), true},
      {"different text", named("a"), named("b"), false},
      {"other kind", named(""), empty, false},
      {"absent", named(""), nullptr, false},
      {"sets by content, maps by key, nested values by value",
       std::make_shared<Bag>(std::vector{1, 2}, std::unordered_set<std::string>{"a", "b", "c"},
                             std::unordered_map<std::string, double>{{"x", 1.0}, {"y", 2.0}}, named("in")),
       std::make_shared<Bag>(std::vector{1, 2}, std::unordered_set<std::string>{"c", "b", "a"},
                             std::unordered_map<std::string, double>{{"y", 2.0}, {"x", 1.0}}, named("in")),
       true},
      {"sequences in order",
       std::make_shared<Bag>(std::vector{1, 2}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, nullptr),
       std::make_shared<Bag>(std::vector{2, 1}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, nullptr),
       false},
      {"map values count",
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{{"x", 1.0}}, nullptr),
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{{"x", 2.0}}, nullptr),
       false},
      {"nested value differs",
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, named("a")),
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, named("b")),
       false},
      {"nested value absent on one side",
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, named("a")),
       std::make_shared<Bag>(std::vector<int>{}, std::unordered_set<std::string>{},
                             std::unordered_map<std::string, double>{}, nullptr),
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(equal(row.a, row.b), row.equal);
    EXPECT_EQ(equal(row.b, row.a), row.equal) << "equality must be symmetric";
    // Hashes are compared only for equal pairs, as unequal values may collide. The condition also
    // keeps the pointers of a row with an absent value from being dereferenced, so a row of two
    // nulls could not be marked equal here.
    if (row.equal) {
      EXPECT_EQ(row.a->hash(), row.b->hash()) << "equal values need equal hashes";
    }
  }
}

TEST(Value, StringFormIsTheKindNameAlone) {
  EXPECT_EQ(Named("with text").to_string(), "Named");
  EXPECT_EQ(Empty().to_string(), "Empty");
}

TEST(Value, WorksAsAKeyOfUnorderedContainers) {
  // The element type is the base Value, so different kinds fit in one set. The standard hash of a
  // shared_ptr goes by address and would keep both named("a") objects, four elements in all; with
  // ValueHash and ValueEqual the second one is refused, which leaves three.
  std::unordered_set<std::shared_ptr<const Value>, ValueHash, ValueEqual> set;
  set.insert(named("a"));
  set.insert(named("a"));
  set.insert(std::make_shared<Empty>());
  set.insert(std::make_shared<AlsoEmpty>());
  EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace parvola::values
