#pragma once
// A singly linked list and the first-in first-out queue built on it. Neither owns
// its elements: whoever put an element in frees it.
#include <cstdint>

template <class T>
class TzyqList {
 public:
  TzyqList() = default;
  virtual ~TzyqList() { Clear(); }
  TzyqList(const TzyqList &) = delete;
  TzyqList &operator=(const TzyqList &) = delete;

  bool IsEmpty() const { return FHeader.Head == nullptr; }
  std::int64_t Count() const { return FCount; }

 protected:
  struct TzyqQueueNode {
    T Element;
    TzyqQueueNode *Next;
  };

  void Clear() {
    while (FHeader.Head) {
      TzyqQueueNode *node = FHeader.Head;
      FHeader.Head = node->Next;
      delete node;
    }
    FHeader.Tail = nullptr;
    FCount = 0;
  }

  void Append(T element) {
    auto *node = new TzyqQueueNode{element, nullptr};
    if (FHeader.Tail)
      FHeader.Tail->Next = node;
    else
      FHeader.Head = node;
    FHeader.Tail = node;
    ++FCount;
  }

  T RemoveHead() {
    TzyqQueueNode *node = FHeader.Head;
    if (!node) return T{};
    FHeader.Head = node->Next;
    if (!FHeader.Head) FHeader.Tail = nullptr;
    T element = node->Element;
    delete node;
    --FCount;
    return element;
  }

 private:
  struct TzyqListHeader {
    TzyqQueueNode *Head = nullptr;
    TzyqQueueNode *Tail = nullptr;
  };
  TzyqListHeader FHeader;
  std::int64_t FCount = 0;
};

template <class T>
class TzyqQueue : public TzyqList<T> {
 public:
  void Enqueue(T aElement) { this->Append(aElement); }
  // The oldest element, or the empty value of T when the queue is empty.
  T Dequeue() { return this->RemoveHead(); }
};
