// Equality and hashing of sets and maps inside value properties: by the
// values they hold, symmetric, and with hashes that agree with equality.
#include "framework/values/detail/deep.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/values/kind.h"

namespace parvola::values {
namespace {

// Common base of the kinds below, so that one container of Ptr can hold different kinds.
class Letter : public Value {};

class A final : public Kind<A, Letter, "A"> {
 public:
  explicit A(std::string text) : text_(std::move(text)) {}
  // Ties a reference to the member instead of copying it, so the tuple must not outlive the
  // object.
  [[nodiscard]] auto props() const { return std::tie(text_); }

 private:
  std::string text_;
};

// Has no properties, so two B objects are equal although each call of b() makes a new one.
class B final : public Kind<B, Letter, "B"> {};

using Ptr = std::shared_ptr<const Letter>;

// A new object each call: equal values, distinct pointers.
Ptr a(const char* text) { return std::make_shared<A>(text); }
Ptr b() { return std::make_shared<B>(); }

// One comparison of two containers of the same type, both ways.
struct Case {
  std::string what;
  bool expected;
  std::function<bool()> a_equals_b;
  std::function<bool()> b_equals_a;
  std::function<bool()> same_hash;
};

// Moves both containers into shared constants, which the three functions capture as pointers; the
// containers therefore live as long as the Case. Nothing is compared until the test calls the
// functions. Both arguments deduce C, so a row that mixes container types does not compile.
template <typename C>
Case compare(std::string what, C x, C y, bool expected) {
  auto px = std::make_shared<const C>(std::move(x));
  auto py = std::make_shared<const C>(std::move(y));
  return {std::move(what), expected, [=] { return detail::deep_equal(*px, *py); },
          [=] { return detail::deep_equal(*py, *px); },
          [=] { return detail::deep_hash(*px) == detail::deep_hash(*py); }};
}

// A std::set<Ptr> orders by pointer, so {a("1"), a("1")} holds two elements but one value. Against
// {a("1"), a("2")} the sizes match and each element on the left has an equal on the right, yet "2"
// has none on the left, so false is expected. Against {a("1")} the sizes are 2 and 1 and true is
// expected. Multisets do count: {1, 1, 2} and {1, 2, 2} have the same size and the same distinct
// values, but differ in how often each occurs.
TEST(DeepEquality, SetsAndMapsCompareByTheValuesTheyHold) {
  const Ptr shared = a("1");
  const std::vector<Case> cases = {
      compare("sets: one value twice by pointer vs two values", std::set<Ptr>{a("1"), a("1")},
              std::set<Ptr>{a("1"), a("2")}, false),
      compare("sets: one value twice by pointer vs that value once", std::set<Ptr>{a("1"), a("1")},
              std::set<Ptr>{a("1")}, true),
      compare("sets: same values, other objects, other order", std::set<Ptr>{a("1"), a("2"), b()},
              std::set<Ptr>{b(), a("2"), a("1")}, true),
      compare("sets: different values", std::set<Ptr>{a("1"), b()}, std::set<Ptr>{a("1"), a("2")}, false),
      compare("sets: hashed by pointer", std::unordered_set<Ptr>{a("1"), a("2")},
              std::unordered_set<Ptr>{a("2"), a("1")}, true),
      compare("sets: plain values", std::unordered_set<std::string>{"a", "b"},
              std::unordered_set<std::string>{"b", "a"}, true),
      compare("multisets: counts differ", std::multiset<int>{1, 1, 2}, std::multiset<int>{1, 2, 2}, false),
      compare("multisets: same counts", std::multiset<int>{2, 1, 1}, std::multiset<int>{1, 1, 2}, true),
      compare("multisets of values: counts by value", std::multiset<Ptr>{a("1"), a("1"), a("2")},
              std::multiset<Ptr>{a("2"), a("1"), a("1")}, true),
      compare("multisets of values: counts differ", std::multiset<Ptr>{a("1"), a("1"), a("2")},
              std::multiset<Ptr>{a("1"), a("2"), a("2")}, false),
      compare("unordered multisets", std::unordered_multiset<int>{1, 1, 2}, std::unordered_multiset<int>{1, 2, 2},
              false),
      compare("maps: keys looked up by value", std::map<Ptr, int>{{a("1"), 1}, {a("2"), 2}},
              std::map<Ptr, int>{{a("2"), 2}, {a("1"), 1}}, true),
      compare("maps: same keys, other value", std::map<Ptr, int>{{a("1"), 1}}, std::map<Ptr, int>{{a("1"), 2}}, false),
      compare("maps: other key", std::map<Ptr, int>{{a("1"), 1}}, std::map<Ptr, int>{{a("2"), 1}}, false),
      compare("maps: values that are values", std::unordered_map<std::string, Ptr>{{"k", a("1")}},
              std::unordered_map<std::string, Ptr>{{"k", a("1")}}, true),
      compare("maps: one key object shared", std::map<Ptr, int>{{shared, 1}}, std::map<Ptr, int>{{shared, 1}}, true),
      compare("multimaps: counts of entries", std::multimap<int, int>{{1, 1}, {1, 1}},
              std::multimap<int, int>{{1, 1}, {1, 2}}, false),
      compare("sequences stay in order", std::vector<Ptr>{a("1"), a("2")}, std::vector<Ptr>{a("2"), a("1")}, false),
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a_equals_b(), c.expected) << c.what;
    EXPECT_EQ(c.b_equals_a(), c.expected) << c.what << " (the other way)";
    // Unequal values may share a hash, so hashes are compared only for the rows expected to be
    // equal.
    if (c.expected) {
      EXPECT_TRUE(c.same_hash()) << c.what;
    }
  }
}

// Random containers over a tiny domain of values, so that equal values held
// by distinct objects, repeats and equal containers come up often.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Gives one of four values: picks 0 to 2 are an A with text "1" to "3", pick 3 is a B. The
  // object is new each time, so a repeated value is a distinct pointer.
  Ptr letter() {
    const int pick = below(4);
    if (pick == 3) return b();
    static const char* const texts[] = {"1", "2", "3"};
    return a(texts[pick]);
  }

  // Inserts 0 to 3 elements, so empty containers come up too. Containers keyed by Ptr see each new
  // letter as a distinct key, so a map can hold the value "1" as a key twice, once with 0 and once
  // with 1.
  template <typename C, typename Make>
  C fill(Make make) {
    C c;
    const int n = below(4);
    for (int i = 0; i < n; ++i) c.insert(make());
    return c;
  }

  // The distribution includes both ends, hence n - 1; n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

// For every pair: a == b gives b == a and equal hashes; a == a.
template <typename C>
void check_pairs(const char* what, const std::vector<C>& values, int* equal_pairs) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(detail::deep_equal(values[i], values[i])) << what << " #" << i << " is not equal to itself";
    // Starts at 0 and not at i + 1, so each container also meets itself, and an equal pair at two
    // different indices is counted once in each order.
    for (std::size_t j = 0; j < values.size(); ++j) {
      const bool ij = detail::deep_equal(values[i], values[j]);
      // A failed ASSERT leaves this function only, so the calling test goes on with the next
      // container type.
      ASSERT_EQ(ij, detail::deep_equal(values[j], values[i])) << what << " #" << i << " vs #" << j;
      if (!ij) continue;
      ++*equal_pairs;
      ASSERT_EQ(detail::deep_hash(values[i]), detail::deep_hash(values[j])) << what << " #" << i << " vs #" << j;
    }
  }
}

TEST(DeepEquality, EqualityIsSymmetricAndHashesAgreeOverGeneratedContainers) {
  Generator gen(20240611);  // fixed: the same values on every run
  constexpr int kCount = 120;
  std::vector<std::set<Ptr>> sets;
  std::vector<std::multiset<Ptr>> multisets;
  std::vector<std::map<Ptr, int>> maps;
  std::vector<std::multimap<Ptr, Ptr>> multimaps;
  std::vector<std::unordered_set<Ptr>> hashed_sets;
  for (int i = 0; i < kCount; ++i) {
    sets.push_back(gen.fill<std::set<Ptr>>([&] { return gen.letter(); }));
    multisets.push_back(gen.fill<std::multiset<Ptr>>([&] { return gen.letter(); }));
    // Braces fix the order of evaluation, so the letter is drawn from the generator before the
    // number.
    maps.push_back(gen.fill<std::map<Ptr, int>>([&] { return std::pair{gen.letter(), gen.below(2)}; }));
    multimaps.push_back(gen.fill<std::multimap<Ptr, Ptr>>([&] { return std::pair{gen.letter(), gen.letter()}; }));
    hashed_sets.push_back(gen.fill<std::unordered_set<Ptr>>([&] { return gen.letter(); }));
  }
  // Each of the five calls adds 120 pairs of a container with itself, 600 in all; the check at the
  // end asks for more than that.
  int equal_pairs = 0;
  check_pairs("set", sets, &equal_pairs);
  check_pairs("multiset", multisets, &equal_pairs);
  check_pairs("map", maps, &equal_pairs);
  check_pairs("multimap", multimaps, &equal_pairs);
  check_pairs("unordered set", hashed_sets, &equal_pairs);
  // The domain is small enough that the check saw many equal pairs of
  // distinct containers, not only each container with itself.
  EXPECT_GT(equal_pairs, 5 * kCount);
}

// The same rules reach a value kind through its properties.
class Holder final : public Kind<Holder, Letter, "Holder"> {
 public:
  explicit Holder(std::set<Ptr> letters) : letters_(std::move(letters)) {}
  [[nodiscard]] auto props() const { return std::tie(letters_); }

 private:
  std::set<Ptr> letters_;
};

// x holds two pointers to equal values, so it must equal z with its single element and have the
// same hash, while y also holds "2" and must differ.
TEST(DeepEquality, AKindWithASetPropertyIsEqualByTheSetsValues) {
  const auto x = std::make_shared<Holder>(std::set<Ptr>{a("1"), a("1")});
  const auto y = std::make_shared<Holder>(std::set<Ptr>{a("1"), a("2")});
  const auto z = std::make_shared<Holder>(std::set<Ptr>{a("1")});
  EXPECT_FALSE(equal(x, y));
  EXPECT_FALSE(equal(y, x));
  EXPECT_TRUE(equal(x, z));
  EXPECT_TRUE(equal(z, x));
  EXPECT_EQ(x->hash(), z->hash());
}

}  // namespace
}  // namespace parvola::values
