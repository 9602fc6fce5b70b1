// Helpers of the singly linked records (next pointer named next).
#pragma once

// Reverses the next links in place; answers the new head.
template <typename Node>
Node* reverse_links(Node* head)
{
    Node* reversed = nullptr;
    while (head) {
        Node* next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    return reversed;
}
