#!/usr/bin/env python3
"""Re-records the reply fixtures of the storedata tests from a running store emulator.

    node tools/store-emulator --http-port 0 --https-port 0 --products 20 --seed 1 --dir /tmp/x > ready.json &
    tests/data/storedata/record.py ready.json

Each fixture is the reply's "data" member (or the payload under the mutation's name) of one of
the program's own documents.
"""
import json
import os
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
ready = json.loads(open(sys.argv[1]).readline())
URL = 'http://127.0.0.1:%d/admin/api/2023-04/graphql.json' % ready['httpPort']


def gql(query, variables=None):
    body = json.dumps({'query': query, 'variables': variables}).encode()
    req = urllib.request.Request(URL, body, {'Content-Type': 'application/json',
                                             'X-Shopify-Access-Token': ready['token']})
    reply = json.load(urllib.request.urlopen(req))
    if reply.get('errors'):
        raise SystemExit('%s\n%s' % (query, reply['errors']))
    return reply['data']


def save(name, value):
    with open(os.path.join(HERE, name), 'w') as f:
        json.dump(value, f, indent=1, ensure_ascii=False)
        f.write('\n')


PRODUCT_NODE = ('id title status productType defaultCursor vendor description descriptionHtml '
                'tracksInventory totalInventory totalVariants hasOnlyDefaultVariant '
                'hasOutOfStockVariants isGiftCard handle tags seo { title description } '
                'createdAt updatedAt publishedAt')
save('products_page.json', gql('{ products(first: 4) { pageInfo { hasNextPage hasPreviousPage } '
                               'edges { cursor node { %s } } } }' % PRODUCT_NODE))
save('products_empty.json', gql('{ products(first: 4, query: "title:nothing-here") { pageInfo '
                                '{ hasNextPage hasPreviousPage } edges { cursor node { id } } } }'))

COLLECTION_NODE = ('id handle title description descriptionHtml seo { title description } '
                   'ruleSet { appliedDisjunctively rules { column relation condition } } '
                   'productsCount sortOrder updatedAt')
page = gql('{ collections(first: 13) { pageInfo { hasNextPage hasPreviousPage } '
           'edges { cursor node { %s } } } }' % COLLECTION_NODE)
# Keep two custom and two smart collections.
edges = page['collections']['edges']
custom = [e for e in edges if e['node']['ruleSet'] is None][:2]
smart = [e for e in edges if e['node']['ruleSet'] is not None][:2]
page['collections']['edges'] = custom + smart
save('collections_page.json', page)

ids = [e['node']['id'] for e in page['collections']['edges']]
save('collection_images.json', gql(
    'query getNodeByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...NodeImage } } '
    'fragment NodeImage on Collection { id image { id altText width height url '
    'transformedSrc(maxWidth: 300, maxHeight: 300) } }', {'ids': ids}))

# One product gets a medium of every kind, so the media reply holds all four.
product = 'gid://shopify/Product/7100000000003'
create_media = ('mutation productCreateMedia($media: [CreateMediaInput!]!, $productId: ID!) { '
                'productCreateMedia(media: $media, productId: $productId) { media { alt '
                'mediaContentType status ... on MediaImage { id } ... on Video { id } '
                '... on ExternalVideo { id } ... on Model3d { id } } userErrors { field message } } }')
created = gql(create_media, {'productId': product, 'media': [
    {'originalSource': 'https://videos.example.com/clip.mp4', 'alt': 'Clip',
     'mediaContentType': 'VIDEO'},
    {'originalSource': 'https://www.youtube.com/watch?v=abc123', 'alt': '',
     'mediaContentType': 'EXTERNAL_VIDEO'},
    {'originalSource': 'https://models.example.com/chair.glb', 'alt': 'Chair',
     'mediaContentType': 'MODEL_3D'}]})
save('payload_productCreateMedia.json', created['productCreateMedia'])
save('products_media.json', gql(
    'query getProductByIDs($ids: [ID!]!) { nodes(ids: $ids) { ...ProductMedia } } '
    'fragment ProductMedia on Product { id media(first: 50) { edges { node { '
    '... on MediaImage { id image { url } } ... on Video { id filename originalSource { url } } '
    '... on ExternalVideo { id originUrl } ... on Model3d { id filename originalSource { url } } '
    'alt mediaContentType status preview { image { url '
    'transformedSrc(maxWidth: 300, maxHeight: 300) } } } } } }',
    {'ids': [product, 'gid://shopify/Product/7100000000011']}))

VARIANT_NODE = ('id sku title barcode displayName availableForSale inventoryQuantity '
                'inventoryPolicy image { id } inventoryItem { id requiresShipping tracked '
                'countryCodeOfOrigin provinceCodeOfOrigin harmonizedSystemCode unitCost { amount } } '
                'price compareAtPrice taxable taxCode weight weightUnit createdAt updatedAt position')
variants = gql('{ product(id: "%s") { id options { id name values } variants(first: 100) '
               '{ edges { cursor node { %s } } } } }' % (product, VARIANT_NODE))
save('product_variants.json', variants)

item = variants['product']['variants']['edges'][0]['node']['inventoryItem']['id']
save('inventory_levels.json', gql(
    '{ inventoryItem(id: "%s") { id inventoryLevels(first: 100) { edges { cursor node '
    '{ id available incoming location { id name } } } } } }' % item))

save('shop.json', gql('{ shop { productVendors(first: 250) { edges { node } } '
                      'productTags(first: 250) { edges { node } } '
                      'productTypes(first: 250) { edges { node } } } }'))

save('locations_page.json', gql(
    '{ locations(first: 3, includeInactive: true) { pageInfo { hasNextPage hasPreviousPage } '
    'edges { cursor node { id name isActive fulfillsOnlineOrders activatable addressVerified '
    'deactivatable deactivatedAt deletable hasActiveInventory hasUnfulfilledOrders '
    'legacyResourceId shipsInventory address { address1 address2 city country countryCode '
    'formatted latitude longitude phone province provinceCode zip } } } } }'))


# Payloads: one success and, where the store can refuse, one refusal.
def payload(name, query, variables):
    save('payload_%s.json' % name, gql(query, variables)[name.split('_')[0]])


PRODUCT_DATA = ('fragment ProductData on Product { id title status productType vendor '
                'descriptionHtml tracksInventory totalInventory totalVariants hasOnlyDefaultVariant '
                'hasOutOfStockVariants isGiftCard handle tags createdAt updatedAt publishedAt }')
update = ('mutation productUpdate($input: ProductInput!) { productUpdate(input: $input) '
          '{ product { ...ProductData } userErrors { field message } } } ' + PRODUCT_DATA)
payload('productUpdate', update, {'input': {'id': product, 'vendor': 'Lakeside'}})
payload('productUpdate_errors', update, {'input': {'id': product, 'title': ''}})
payload('productCreate', update.replace('productUpdate', 'productCreate'),
        {'input': {'title': 'Fresh Lamp', 'tags': ['new', 'lamp']}})
payload('productDelete', 'mutation productDelete($input: ProductDeleteInput!) { '
        'productDelete(input: $input) { deletedProductId userErrors { field message } } }',
        {'input': {'id': 'gid://shopify/Product/7100000000114'}})
payload('productVariantUpdate', 'mutation productVariantUpdate($input: ProductVariantInput!) { '
        'productVariantUpdate(input: $input) { productVariant { ...VariantData } '
        'userErrors { field message } } } fragment VariantData on ProductVariant { id title sku '
        'barcode displayName availableForSale inventoryQuantity inventoryPolicy price '
        'compareAtPrice taxable taxCode weight weightUnit inventoryItem { id requiresShipping '
        'tracked countryCodeOfOrigin provinceCodeOfOrigin harmonizedSystemCode unitCost '
        '{ amount currencyCode } } position createdAt updatedAt }',
        {'input': {'id': variants['product']['variants']['edges'][0]['node']['id'],
                   'sku': 'SKU-NEW', 'price': '12.5'}})
media_ids = [m["id"] for m in created["productCreateMedia"]["media"][:1]]
payload('productDeleteMedia', 'mutation productDeleteMedia($productId: ID!, $mediaIds: [ID!]!) { '
        'productDeleteMedia(productId: $productId, mediaIds: $mediaIds) { deletedMediaIds '
        'deletedProductImageIds product { id title } mediaUserErrors { field message } } }',
        {'productId': product, 'mediaIds': media_ids})
payload('productDeleteMedia_errors', 'mutation productDeleteMedia($productId: ID!, $mediaIds: '
        '[ID!]!) { productDeleteMedia(productId: $productId, mediaIds: $mediaIds) { '
        'deletedMediaIds deletedProductImageIds mediaUserErrors { field message } } }',
        {'productId': product, 'mediaIds': ['gid://shopify/MediaImage/1']})
payload('stagedUploadsCreate', 'mutation stagedUploadsCreate($input: [StagedUploadInput!]!) { '
        'stagedUploadsCreate(input: $input) { stagedTargets { resourceUrl url parameters '
        '{ name value } } userErrors { field message } } }',
        {'input': [{'filename': 'photo.png', 'httpMethod': 'POST', 'mimeType': 'image/png',
                    'resource': 'PRODUCT_IMAGE'}]})
payload('inventoryItemUpdate', 'mutation inventoryItemUpdate($id: ID!, $input: '
        'InventoryItemUpdateInput!) { inventoryItemUpdate(id: $id, input: $input) { '
        'userErrors { field message } } }', {'id': item, 'input': {'countryCodeOfOrigin': 'DE'}})
level = gql('{ inventoryItem(id: "%s") { inventoryLevels(first: 1) { edges { node { id '
            'location { id } } } } } }' % item)['inventoryItem']['inventoryLevels']['edges'][0]['node']
payload('inventoryAdjustQuantity', 'mutation inventoryAdjustQuantity($input: '
        'InventoryAdjustQuantityInput!) { inventoryAdjustQuantity(input: $input) { inventoryLevel '
        '{ id available } userErrors { field message } } }',
        {'input': {'inventoryLevelId': level['id'], 'availableDelta': 3}})
payload('inventoryActivate', 'mutation inventoryActivate($inventoryItemId: ID!, $locationId: ID!) '
        '{ inventoryActivate(inventoryItemId: $inventoryItemId, locationId: $locationId) { '
        'inventoryLevel { id available } userErrors { field message } } }',
        {'inventoryItemId': item, 'locationId': level['location']['id']})
payload('inventoryDeactivate', 'mutation inventoryDeactivate($inventoryLevelId: ID!) { '
        'inventoryDeactivate(inventoryLevelId: $inventoryLevelId) { userErrors { field message } } }',
        {'inventoryLevelId': 'gid://shopify/InventoryLevel/1?inventory_item_id=1'})
payload('bulkOperationRunQuery', 'mutation bulkOperationRunQuery($query: String!) { '
        'bulkOperationRunQuery(query: $query) { bulkOperation { id status type createdAt url } '
        'userErrors { field message } } }', {'query': '{ products { edges { node { id } } } }'})
payload('bulkOperationRunMutation', 'mutation bulkOperationRunMutation($mutation: String!, '
        '$stagedUploadPath: String!) { bulkOperationRunMutation(mutation: $mutation, '
        'stagedUploadPath: $stagedUploadPath) { bulkOperation { id url status } '
        'userErrors { field message code } } }',
        {'mutation': update, 'stagedUploadPath': 'tmp/missing/file.jsonl'})
